#pragma once
// Included once by each benchmark program that reports heap allocations per frame: it replaces
// that program's malloc family, so the figure counts every allocation, those of operator new and
// of the C libraries (SQLite's, for one) alike.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <execinfo.h>
#include <new>
#include <unistd.h>

namespace bench {
inline std::atomic<long> gAllocations{0};
// This thread's alone: a frame's figure leaves out the worker threads (the ad service's).
inline thread_local long tAllocations = 0;
// Of those, operator new's: all that C++ code (ours among it) makes; the rest are C libraries'.
inline thread_local long tNewAllocations = 0;
// While above 0, this thread's allocations print their stacks to standard error (each takes one
// off). Resolve the printed offsets with addr2line -f -C -i -e PROGRAM OFFSET...
inline thread_local int tTraceLeft = 0;

inline void traceThisAllocation() {
  static thread_local bool inTrace = false;
  if (inTrace) return;
  inTrace = true;
  --tTraceLeft;
  void* frames[48];
  const int depth = backtrace(frames, 48);
  constexpr char kHeader[] = "allocation from:\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kHeader, sizeof kHeader - 1);
  backtrace_symbols_fd(frames, depth, STDERR_FILENO);
  inTrace = false;
}

inline void countAllocation() {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  ++tAllocations;
  if (tTraceLeft > 0) traceThisAllocation();
}
}  // namespace bench

// glibc's own entry points; the program's definitions below take the place of the C library's
// for every shared library too. operator new reaches them through malloc.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) {
  bench::countAllocation();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  bench::countAllocation();
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
  bench::countAllocation();
  return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
  bench::countAllocation();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  void* p = memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
}

// Counted once, here, not again as a malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++bench::tNewAllocations;
  bench::countAllocation();
  if (void* p = __libc_malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
