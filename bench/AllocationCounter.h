#pragma once
// Included once by each benchmark program that reports heap allocations per frame: it replaces
// that program's global operator new so the figure counts every allocation.
#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {
inline std::atomic<long> gAllocations{0};
inline void countAllocation() { gAllocations.fetch_add(1, std::memory_order_relaxed); }
}  // namespace bench

// The counting operators pair malloc with free, which GCC cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  bench::countAllocation();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
