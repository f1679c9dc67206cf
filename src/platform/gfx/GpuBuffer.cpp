#include "platform/gfx/GpuBuffer.h"

#include <algorithm>

#include <atomic>
#include <cassert>
#include <cstring>

namespace platform {
namespace {
std::atomic<uint64_t> nextBufferId{1};
}

void GpuBuffer::reset(GpuBufferKind kind, size_t count, size_t stride) {
  const size_t bytes = count * stride;
  if (bytes > capacity_ || bytes < capacity_ / 4) {
    data_.reset();  // the old block goes before the new one comes: no double peak
    // Left uninitialised (make_unique_for_overwrite, which the browser build's libc++ 13 lacks).
    data_.reset(new std::byte[std::max<size_t>(bytes, 1)]);
    capacity_ = bytes;
  }
  kind_ = kind;
  count_ = count;
  stride_ = stride;
  id_ = nextBufferId.fetch_add(1, std::memory_order_relaxed);
  version_ = 1;
}

void GpuBuffer::setData(const void* source, size_t bytes) {
  assert(bytes <= sizeBytes() && "data larger than the buffer");
  std::memcpy(data_.get(), source, std::min(bytes, sizeBytes()));
  changed();
}

}  // namespace platform
