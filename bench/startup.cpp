// Cold start of the built program: `crowdrun --headless --frames 1` spawned whole, from a fresh
// data folder (the store is created) and from one reused across runs (the store is opened); then
// the start straight into a scene, `--scene Main --frames 2` (the level built) and `--scene
// MainMenu --frames 2`, from a reused folder. For instruction counts run the same command lines
// under valgrind --tool=cachegrind --cache-sim=no.
// Wall time is the manual time; cpu_ms is the child's user and system time. Run with
// --benchmark_repetitions for medians.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path program() { return fs::read_symlink("/proc/self/exe").parent_path() / "crowdrun"; }

// Runs the program once; false when it could not start or did not end with status 0.
bool runOnce(const fs::path& dataDir, double& wallSeconds, double& cpuSeconds, const std::string& scene = "") {
  std::vector<std::string> args = {program().string(), "--headless", "--frames", scene.empty() ? "1" : "2",
                                   "--data-dir", dataDir.string()};
  if (!scene.empty()) args.insert(args.end(), {"--scene", scene});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&files);
  if (!spawned) return false;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void coldStart(benchmark::State& state, bool freshDataDir, const std::string& scene = "") {
  char pattern[] = "/tmp/crowdrun-bench-start-XXXXXX";
  if (!mkdtemp(pattern)) return state.SkipWithError("no temporary folder");
  const fs::path root = pattern;
  const fs::path reused = root / "reused";
  double wall = 0, cpu = 0, cpuTotal = 0;
  // The reused folder holds its store before timing starts.
  if (!freshDataDir && !runOnce(reused, wall, cpu, scene)) state.SkipWithError("crowdrun failed");
  int n = 0;
  for (auto _ : state) {
    const fs::path dir = freshDataDir ? root / ("fresh-" + std::to_string(n)) : reused;
    if (!runOnce(dir, wall, cpu, scene)) {
      state.SkipWithError("crowdrun failed");
      break;
    }
    state.SetIterationTime(wall);
    cpuTotal += cpu;
    ++n;
  }
  state.counters["cpu_ms"] = benchmark::Counter(n > 0 ? cpuTotal * 1000.0 / n : 0.0);
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

void BM_ColdStartFreshDataDir(benchmark::State& state) { coldStart(state, true); }
void BM_ColdStartReusedDataDir(benchmark::State& state) { coldStart(state, false); }
void BM_StartIntoMain(benchmark::State& state) { coldStart(state, false, "Main"); }
void BM_StartIntoMainMenu(benchmark::State& state) { coldStart(state, false, "MainMenu"); }

BENCHMARK(BM_ColdStartFreshDataDir)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ColdStartReusedDataDir)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StartIntoMain)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StartIntoMainMenu)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
