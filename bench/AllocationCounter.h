#pragma once
// Included once by each benchmark program that reports heap allocations per frame: it replaces
// that program's global operator new so the figure counts every allocation.
#include <atomic>
#include <cstdlib>
#include <execinfo.h>
#include <new>
#include <unistd.h>

namespace bench {
inline std::atomic<long> gAllocations{0};
// This thread's alone: a frame's figure leaves out the worker threads (the ad service's).
inline thread_local long tAllocations = 0;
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

// The counting operators pair malloc with free, which GCC cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  bench::countAllocation();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
