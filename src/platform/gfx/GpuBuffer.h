#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace platform {

enum class GpuBufferKind : uint8_t {
  Structured,         // elements a shader reads by instance
  IndirectArguments,  // five uint32: index count, instance count, first index, base vertex, first instance
};

// A GPU buffer as the game sees it: its elements live here, the back end keeps a device copy
// that it refreshes when `version()` moves and drops once no frame names the buffer any more.
// `reset` gives the buffer a new identity (the old device copy goes) but keeps the memory, so
// rebuilding a large buffer of the same size does not fault fresh pages in.
class GpuBuffer {
 public:
  GpuBuffer(GpuBufferKind kind, size_t count, size_t stride) { reset(kind, count, stride); }
  GpuBuffer(const GpuBuffer&) = delete;
  GpuBuffer& operator=(const GpuBuffer&) = delete;

  void reset(GpuBufferKind kind, size_t count, size_t stride);

  GpuBufferKind kind() const { return kind_; }
  size_t count() const { return count_; }
  size_t stride() const { return stride_; }
  size_t sizeBytes() const { return count_ * stride_; }
  // Unique for every buffer and every reset.
  uint64_t id() const { return id_; }
  unsigned version() const { return version_; }

  const std::byte* bytes() const { return data_.get(); }
  // Writable elements; call `changed()` when done so the device copy follows.
  template <class T>
  std::span<T> elements() {
    return {reinterpret_cast<T*>(data_.get()), sizeBytes() / sizeof(T)};
  }
  template <class T>
  std::span<const T> elements() const {
    return {reinterpret_cast<const T*>(data_.get()), sizeBytes() / sizeof(T)};
  }
  void setData(const void* source, size_t bytes);
  void changed() { ++version_; }

 private:
  std::unique_ptr<std::byte[]> data_;
  size_t capacity_ = 0;
  size_t count_ = 0;
  size_t stride_ = 0;
  uint64_t id_ = 0;
  unsigned version_ = 0;
  GpuBufferKind kind_ = GpuBufferKind::Structured;
};

}  // namespace platform
