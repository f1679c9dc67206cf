#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <thread>

#include "platform/store/SqliteStore.h"
#include "support/Program.h"

namespace game {
namespace {
using platform::SqliteStore;
using platform::testing::ProgramRun;
using platform::testing::runGame;
using platform::testing::TempDir;

// Starts a run and completes the level with the key C on frame 36 with one runner: the
// level-complete event, then the coins a frame or two later.
constexpr const char* kLevelEnd = "step 5\ncall Canvas UIManager SetGame\nstep 30\nkey C\nstep 10\nquit\n";
constexpr int kReward = 205;

struct Progress {
  int level, coins;
  bool operator==(const Progress&) const = default;
};

Progress storedProgress(const std::filesystem::path& dir) {
  const auto store = SqliteStore::open(dir).value();
  return {store->getInt("LEVEL", 0), store->getInt("COINS", 0)};
}

ProgramRun endLevelCrashingAt(const std::filesystem::path& dir, const std::string& point) {
  return runGame({"--headless", "--control", "--scene", "Main", "--data-dir", dir.string()}, kLevelEnd,
                 {"CROWDRUN_CRASH_AT=" + point});
}

TEST(LevelEndCrash, UncrashedRunAdvancesTheLevelAndPays) {
  TempDir dir;
  const ProgramRun run = endLevelCrashingAt(dir.path(), "none:1");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(storedProgress(dir.path()), (Progress{1, kReward}));
}

// Every store write, every commit and every frame around the level end: after the kill the
// store holds the state before the level or after it, never the level without its coins.
class LevelEndCrashAt : public ::testing::TestWithParam<const char*> {};

TEST_P(LevelEndCrashAt, LeavesBothOldOrBothNew) {
  const std::string point = GetParam();
  const bool frames = point == "frame";
  int crashes = 0;
  for (int n = frames ? 34 : 1; n <= (frames ? 42 : 40); ++n) {
    TempDir dir;
    const ProgramRun run = endLevelCrashingAt(dir.path(), point + ":" + std::to_string(n));
    if (run.signal != SIGKILL) {
      ASSERT_EQ(run.exitCode, 0) << run.err;
      break;  // the run reached its end before the n-th point
    }
    ++crashes;
    const Progress after = storedProgress(dir.path());
    EXPECT_TRUE(after == (Progress{0, 0}) || after == (Progress{1, kReward}))
        << "killed at " << point << " " << n << ": LEVEL " << after.level << ", COINS " << after.coins;
  }
  EXPECT_GT(crashes, 0);
}

INSTANTIATE_TEST_SUITE_P(Points, LevelEndCrashAt, ::testing::Values("frame", "store.write", "store.commit"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '.');
                           return name;
                         });

// kill -9 from outside at random moments of an autoplay: the store always opens as it is, and
// every stored level has been paid (each pays 200 plus 5 per runner).
TEST(AutoplayKill, RandomKillsNeverLoseAPaidLevelOrTheStore) {
  TempDir dir;
  std::mt19937 random(16);
  std::uniform_int_distribution<int> delayMs(100, 2500);
  const std::vector<std::string> args{"--headless", "--autoplay", "--levels", "100", "--data-dir", dir.path().string()};
  for (int kill = 0; kill < 8; ++kill) {
    platform::testing::GameProcess game(args);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
    game.kill(SIGKILL);
    const ProgramRun run = game.wait();
    ASSERT_EQ(run.signal, SIGKILL) << "the run ended before its kill: " << run.err;
    const Progress stored = storedProgress(dir.path());
    EXPECT_GE(stored.coins, 200 * stored.level) << "LEVEL " << stored.level << ", COINS " << stored.coins;
    EXPECT_EQ((stored.coins - 200 * stored.level) % 5, 0) << "LEVEL " << stored.level << ", COINS " << stored.coins;
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();
  }
  const Progress killed = storedProgress(dir.path());
  std::vector<std::string> oneLevel = args;
  oneLevel[3] = "1";
  const ProgramRun last = runGame(oneLevel);
  ASSERT_EQ(last.exitCode, 0) << last.err;
  // The run goes on from the stored level; a lost boss fight leaves the store as it was.
  const Progress after = storedProgress(dir.path());
  if (after.level == killed.level) {
    EXPECT_EQ(after.coins, killed.coins);
  } else {
    EXPECT_EQ(after.level, killed.level + 1);
    EXPECT_GE(after.coins, killed.coins + 200);
  }
}

}  // namespace
}  // namespace game
