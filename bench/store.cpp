// Cost of the progress store: a durable write (WAL, synchronous=FULL, one commit each), a level
// end with and without its checkpoint, a read, and opening a store with a typical number of keys.
// Runs in $TMPDIR (default /tmp).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include "BenchMain.h"
#include "platform/store/SqliteStore.h"

namespace {
namespace fs = std::filesystem;

class BenchDir {
 public:
  BenchDir() {
    std::string pattern = (fs::temp_directory_path() / "crowdrun-bench-store-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~BenchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Roughly what a player's progress holds.
void fillProgress(platform::Store& store) {
  for (const char* key : {"COINS", "LEVEL", "IndexPlayer", "IndexPet", "SOUNDS", "GDPR", "CountShowAds_Win"}) {
    store.setInt(key, 1);
  }
  for (int i = 0; i < 5; ++i) {
    store.setInt("UnlockedPlayer" + std::to_string(i), 1);
    store.setInt("UnlockedPet" + std::to_string(i), 1);
  }
  for (int i = 0; i < 20; ++i) store.setInt("ITEMUNLOCKED" + std::to_string(i), 1);
  store.setString("DateCheckAds_Win", "2024-03-05 07:09:02 PM");
}

// Each launch opens the store the previous one left and writes a few dozen values, as a player's
// session does; the reopening is not timed.
constexpr int kWritesPerLaunch = 50;

template <typename Write>
void durableWrites(benchmark::State& state, Write write) {
  BenchDir dir;
  fillProgress(*platform::SqliteStore::open(dir.path()).value());
  std::unique_ptr<platform::SqliteStore> store;
  int32_t count = 0;
  for (auto _ : state) {
    if (count % kWritesPerLaunch == 0) {
      state.PauseTiming();
      store.reset();
      store = platform::SqliteStore::open(dir.path()).value();
      state.ResumeTiming();
    }
    write(*store, ++count);
  }
}

void SqliteSetIntDurable(benchmark::State& state) {
  durableWrites(state, [](platform::Store& store, int32_t count) { store.setInt("COINS", count); });
}
BENCHMARK(SqliteSetIntDurable)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Alternating texts: writing a row's current value again changes no page and syncs nothing.
void SqliteSetStringDurable(benchmark::State& state) {
  durableWrites(state, [](platform::Store& store, int32_t count) {
    store.setString("DateCheckAds_Win", count % 2 ? "2024-03-05 07:09:02 PM" : "2024-03-05 07:09:03 PM");
  });
}
BENCHMARK(SqliteSetStringDurable)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A level's end as the game saves it: the level and its coins in one commit, then the checkpoint
// that moves them into the main file. LevelEndCommit is the same without the checkpoint; the
// difference is what the checkpoint costs.
template <bool kCheckpoint>
void levelEnds(benchmark::State& state) {
  BenchDir dir;
  const auto store = platform::SqliteStore::open(dir.path()).value();
  fillProgress(*store);
  int32_t level = 0;
  for (auto _ : state) {
    {
      const platform::Store::Batch batch(*store);
      store->setInt("LEVEL", ++level);
      store->setInt("COINS", level * 205);
    }
    if constexpr (kCheckpoint) store->checkpoint();
  }
}
void LevelEndCommit(benchmark::State& state) { levelEnds<false>(state); }
void LevelEndCommitAndCheckpoint(benchmark::State& state) { levelEnds<true>(state); }
BENCHMARK(LevelEndCommit)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(LevelEndCommitAndCheckpoint)->UseRealTime()->Unit(benchmark::kMicrosecond);

void SqliteGetInt(benchmark::State& state) {
  BenchDir dir;
  const auto store = platform::SqliteStore::open(dir.path()).value();
  fillProgress(*store);
  for (auto _ : state) benchmark::DoNotOptimize(store->getInt("LEVEL"));
}
BENCHMARK(SqliteGetInt);

void SqliteOpen(benchmark::State& state) {
  BenchDir dir;
  fillProgress(*platform::SqliteStore::open(dir.path()).value());
  for (auto _ : state) benchmark::DoNotOptimize(platform::SqliteStore::open(dir.path()).value());
}
BENCHMARK(SqliteOpen)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

CROWDRUN_BENCHMARK_MAIN()
