#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// Blocks in size classes, recycled through free lists and kept for the life of the process. The
// C libraries under the engine (Bullet, SQLite) allocate here, so what they free while a level
// runs (tree nodes of colliders switched off, a commit's buffers) serves their next requests and
// play reaches no heap. Blocks are 16-byte aligned. Thread-safe.
class BlockPool {
 public:
  // Requests above this go to the heap directly.
  static constexpr size_t kLargestClass = 64 * 1024;

  static BlockPool& shared();

  void* allocate(size_t size);
  void release(void* block);
  // realloc's contract: null reallocates nothing, size 0 frees and gives null.
  void* resize(void* block, size_t size);
  // The usable size of a block, at least what was asked for.
  size_t usableSize(const void* block) const;
  // What a request of size is rounded up to.
  static size_t roundUp(size_t size);

  // Makes sure count blocks of size's class are free, taking them from the heap now.
  void reserve(size_t size, size_t count);

  struct Stats {
    uint64_t heapRequests = 0;  // slabs and large blocks taken from the heap
    uint64_t blocksInUse = 0;
  };
  Stats stats() const;

 private:
  BlockPool() = default;
};

// Whether Bullet and SQLite may allocate from BlockPool::shared() (installLibraryAllocators, at the
// program's start). An AddressSanitizer build leaves them on the heap, where it can watch them.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPoolLibraryAllocations = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kPoolLibraryAllocations = false;
#else
inline constexpr bool kPoolLibraryAllocations = true;
#endif
#else
inline constexpr bool kPoolLibraryAllocations = true;
#endif

}  // namespace platform
