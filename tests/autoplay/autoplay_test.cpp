#include "autoplay/Autoplay.h"

#include <gtest/gtest.h>

#include <regex>

#include "level/RoadManager.h"
#include "level/TriggerLockControl.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "squad/SquadController.h"
#include "squad/SquadFormation.h"
#include "support/Harness.h"
#include "support/Program.h"

namespace game {
namespace {

// Plays from the splash screen, stepping the autoplay before every frame.
class AutoplayRun : public ::testing::Test {
 protected:
  // Steps until `levels` level ends were seen; returns their lines.
  std::vector<std::string> play(int levels, int maxFrames = 60 * 60 * 4) {
    std::vector<std::string> lines;
    for (int i = 0; i < maxFrames && int(lines.size()) < levels; ++i) {
      autoplay.beforeFrame(h.world);
      h.step();
      if (autoplay.levelEnded()) lines.push_back(autoplay.lastLevelLine());
      // Latched on each frame, since a boss that has left the world by the end of the run would be
      // missed by a single look afterwards.
      bossSeen = bossSeen || h.world.find("Boss1") != nullptr;
    }
    return lines;
  }

  platform::testing::Harness h{7};
  Autoplay autoplay;
  bool bossSeen = false;
};

TEST_F(AutoplayRun, PlaysAnEvenAndABossLevelAndEachLineMatchesTheStore) {
  h.load("Splash");
  const auto lines = play(2);
  ASSERT_EQ(lines.size(), 2u);
  const std::regex format(R"(level (\d+): complete, runners (\d+), coins paid (\d+), balance (\d+))");
  int balance = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, format)) << lines[i];
    EXPECT_EQ(std::stoi(m[1]), int(i) + 1);
    // A win pays 200 plus 5 per runner, so 30 runners earn 350; the balance is the running sum of
    // these from zero.
    EXPECT_EQ(std::stoi(m[3]), 200 + 5 * std::stoi(m[2]));
    balance += std::stoi(m[3]);
    EXPECT_EQ(std::stoi(m[4]), balance);
  }
  EXPECT_TRUE(bossSeen) << "the second level ends with the boss";
  EXPECT_EQ(h.store.getInt("LEVEL", 0), 2);
  EXPECT_EQ(h.store.getInt("COINS", 0), balance);
}

TEST_F(AutoplayRun, PressesRetryAfterAGameOverAndReplaysTheSameLevel) {
  h.store.setInt("LEVEL", 4);
  h.load("Main");
  h.step();
  ConstanceGame::of(h.world).CURRENT_PLAYER = 0;  // the squad is lost at once
  const auto lines = play(1, 600);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "level 5: game over, runners 0, coins paid 0, balance 0");
  ASSERT_TRUE(h.stepUntil(
      [&] {
        autoplay.beforeFrame(h.world);
        return h.world.sceneName() == "Loading";
      },
      60));
  EXPECT_EQ(h.store.getInt("LEVEL", 0), 4);
}

// A road of blocks, walls and moving saws and spikes is crossed with no loss only by steering
// around each of them in time, reading where the moving ones will be.
TEST_F(AutoplayRun, ASquadCrossesARoadOfHazardsUntouched) {
  const int kCrowd = 5;
  h.load("Main");
  auto* road = h.world.findComponent<Corvane::RoadManager>();
  ASSERT_NE(road, nullptr);
  road->DEBUG = true;
  road->levelToPlay = 0;
  road->levelSequences[0].chunks.clear();
  for (const char* name : {"RoadPlain", "RoadBlocks", "ChunkSawPair", "RoadWall", "ChunkSpike", "RoadPillars", "ChunkSaw",
                           "ChunkSpike", "ChunkSawPair", "RoadBlocks"})
    road->levelSequences[0].chunks.push_back({{name}, nullptr});
  int fewest = 0;
  bool finished = false;
  for (int i = 0; i < 60 * 60 && !finished; ++i) {
    autoplay.beforeFrame(h.world);
    h.step();
    if (i == 0) {
      h.world.findComponent<SquadFormation>()->AddRunners(kCrowd - 1, true);
      fewest = kCrowd;
    }
    if (Corvane::UIManager::statics(h.world).gameState == Corvane::UIManager::GameState::GAME) {
      fewest = std::min(fewest, ConstanceGame::of(h.world).CURRENT_PLAYER);
    }
    finished = ConstanceGame::of(h.world).IS_TRIGGER_BONUS || autoplay.levelEnded();
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(h.world.findComponent<SquadController>()->gameObject().position().z, 190.0f);
  EXPECT_EQ(fewest, kCrowd) << "a runner touched a hazard";
}

// Idle presses play, taps the gift area and goes on, and never moves the squad sideways.
TEST_F(AutoplayRun, AnIdlePlayerNeverSteersYetTapsTheGiftAndEndsTheLevel) {
  autoplay.setSkill(Skill::Idle, 3);
  h.load("Main");
  float widest = 0.0f;
  bool giftTapped = false;
  std::vector<std::string> lines;
  for (int i = 0; i < 60 * 60 && lines.empty(); ++i) {
    autoplay.beforeFrame(h.world);
    h.step();
    if (auto* squad = h.world.findComponent<SquadController>())
      widest = std::max(widest, std::fabs(squad->gameObject().position().x));
    if (auto* lock = h.world.findComponent<TriggerLockControl>()) giftTapped = giftTapped || lock->count > 0;
    if (autoplay.levelEnded()) lines.push_back(autoplay.lastLevelLine());
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(widest, 0.0f);
  EXPECT_TRUE(giftTapped || lines[0].find("game over") != std::string::npos) << lines[0];
}

// Plays stored level `level` once with the skill and seed; the report of its end.
Autoplay::LevelReport playLevel(Skill skill, int level, uint64_t seed) {
  platform::testing::Harness h(seed);
  Autoplay autoplay;
  autoplay.setSkill(skill, seed);
  h.store.setInt("LEVEL", level);
  h.load("Main");
  for (int i = 0; i < 60 * 90; ++i) {
    autoplay.beforeFrame(h.world);
    h.step();
    if (autoplay.levelEnded()) return autoplay.lastReport();
  }
  ADD_FAILURE() << "level " << level + 1 << " did not end";
  return {};
}

// The first level is won without steering at all, whatever the seed.
TEST(FirstLevels, AnIdlePlayerWinsTheFirstLevelOnEverySeed) {
  for (uint64_t seed : {1, 2, 3, 4, 5}) EXPECT_TRUE(playLevel(Skill::Idle, 0, seed).complete) << "seed " << seed;
}

// A casual player wins the first five levels, and no single hazard there takes more than a
// third of the crowd that meets it.
TEST(FirstLevels, ANoviceWinsTheFirstFiveAndNoHazardTakesAThird) {
  for (int level = 0; level < 5; ++level) {
    const auto report = playLevel(Skill::Novice, level, uint64_t(11 + level));
    EXPECT_TRUE(report.complete) << "level " << level + 1;
    EXPECT_LT(report.worstHazardShare, 1.0f / 3.0f) << "level " << level + 1 << " lost " << report.worstHazardLoss;
  }
}

TEST(AutoplaySkill, AWrongOrLoneSkillIsRefusedWithTheErrorAndTheUsageLine) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--autoplay", "--skill", "great"}, std::vector<std::string>{"--skill", "idle"}}) {
    const auto run = platform::testing::runGame(args);
    EXPECT_EQ(run.exitCode, 2) << args[1];
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    EXPECT_NE(run.err.find("usage: crowdrun"), std::string::npos) << run.err;
  }
}

// A level picked with --start-level is played on a copy of the store: the player's level and
// coins are where they were.
TEST(StartLevel, LeavesThePlayersProgressAlone) {
  platform::testing::TempDir dir;
  const std::string data = (dir.path() / "data").string();
  auto stored = [&](const std::string& key) {
    const auto run =
        platform::testing::runGame({"--headless", "--control", "--data-dir", data}, "store get " + key + "\nquit\n");
    return run.out.substr(0, run.out.find('\n'));
  };
  platform::testing::runGame({"--headless", "--control", "--data-dir", data}, "store set LEVEL 3\nquit\n");
  const std::string level = stored("LEVEL"), coins = stored("COINS");
  const auto run = platform::testing::runGame(
      {"--headless", "--autoplay", "--levels", "1", "--start-level", "20", "--data-dir", data});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("level 21: "), std::string::npos) << run.out;
  EXPECT_EQ(stored("LEVEL"), level);
  EXPECT_EQ(stored("COINS"), coins);
}

}  // namespace
}  // namespace game
