#pragma once
// The main of a benchmark program that measures the engine as the program runs it: Bullet and
// SQLite on the block pool, installed before anything uses them, as the program's start does.
#include <benchmark/benchmark.h>

#include "platform/app/Engine.h"

#define CROWDRUN_BENCHMARK_MAIN()                                       \
  int main(int argc, char** argv) {                                     \
    platform::installLibraryAllocators();                               \
    ::benchmark::Initialize(&argc, argv);                               \
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
    ::benchmark::RunSpecifiedBenchmarks();                              \
    ::benchmark::Shutdown();                                            \
    return 0;                                                           \
  }
