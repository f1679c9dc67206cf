/*
 * Plays levels through injected taps, keys and frames and checks how they end, by a win that pays
 * coins or by losing every runner. The first fixture lets the autoplay steer level 0 from the menu
 * to the reward screen and times the reward animations against the moment of completion. The
 * second puts a wall in front of five runners, and a parameterized fixture derived from it leaves
 * an end screen through the loading scene. The tests read the LEVEL and COINS store entries,
 * ConstanceGame and UIManager between steps, so the frame at which a value is read matters.
 */
#include <algorithm>

#include <ostream>

#include "flow/LevelCompleteControl.h"
#include "flow/UIAnimator.h"
#include "game/game_session.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/physics/Colliders.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenGroup.h"
#include "platform/ui/Text3D.h"
#include "run/ConstanceGame.h"
#include "squad/Runner.h"
#include "squad/SquadFormation.h"

namespace game::testing {
namespace {

using Corvane::UIManager;
using platform::GameObject;

// Gives the test three separate views of the crowd: the objects under the parent, the number on
// the counter text and the lines in the log.
class LevelZero : public GameSession {
 protected:
  SquadFormation& formation() { return *h.component<SquadFormation>("Squad/Runners Parent"); }
  int shown() { return int(formation().gameObject().childCount()); }
  int counter() { return std::stoi(h.component<platform::Text3D>("Squad/Counter")->text); }
  std::vector<Runner*> runners() {
    std::vector<Runner*> out;
    for (GameObject* o : formation().gameObject().children()) out.push_back(o->getComponent<Runner>());
    return out;
  }
  // Counts whole-line matches, so a gift of 40 is not confused with a longer line that merely
  // contains the same text.
  int logged(const std::string& line) {
    return int(std::count_if(platform::Log::lines().begin(), platform::Log::lines().end(),
                             [&](const platform::LogLine& l) { return l.text == line; }));
  }
};

TEST_F(LevelZero, PlayedFromTheMenuToTheRewardScreen) {
  h.load("MainMenu");
  h.step();
  ASSERT_TRUE(tap("ClosePanel")) << "a fresh store shows the consent panel over the menu";
  ASSERT_TRUE(tap("PressPlay"));
  ASSERT_TRUE(stepUntilScene("Loading"));
  ASSERT_TRUE(stepUntilScene("Main"));

  // A giftFrame or completedAt below zero means the event has not been seen yet. A missing LEVEL
  // entry reads as 0, so the first completion shows up as a change from 0 to 1.
  int levelWrites = 0, lastLevel = h.store.getInt("LEVEL", 0), giftFrame = -1, maxShown = 0;
  double completedAt = -1.0;
  for (int frame = 0; frame < 60 * 90 && completedAt < 0.0; ++frame) {
    // Read before the frame runs, because the gift is added during the step. The difference
    // afterwards is exactly what that one frame granted.
    const int before = ConstanceGame::of(h.world).CURRENT_PLAYER;
    autoplay.beforeFrame(h.world);
    h.step();
    maxShown = std::max(maxShown, shown());
    if (h.store.getInt("LEVEL", 0) != lastLevel) {
      ++levelWrites;
      lastLevel = h.store.getInt("LEVEL", 0);
    }
    // Log lines stay in the log, so the giftFrame guard keeps this check to the first frame that
    // shows the gift.
    if (giftFrame < 0 && platform::Log::contains("giftRunner: ")) {
      giftFrame = frame;
      EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER - before, 40) << "the autoplay taps over the best zone";
    }
    if (UIManager::IsLevelComplete(h.world)) completedAt = h.world.time().time;
  }
  ASSERT_GE(completedAt, 0.0) << "the level ends within 90 s";
  ASSERT_GE(giftFrame, 0);
  EXPECT_EQ(logged("giftRunner: 40"), 1);
  EXPECT_EQ(levelWrites, 1);
  EXPECT_EQ(h.store.getInt("LEVEL", 0), 1);
  // The runner objects are capped at MAX_PLAYER on every sampled frame, while the counter must
  // show the full CURRENT_PLAYER, so the two are checked apart.
  EXPECT_LE(maxShown, ConstanceGame::of(h.world).MAX_PLAYER);
  EXPECT_GT(ConstanceGame::of(h.world).CURRENT_PLAYER, 41) << "the gates grew the crowd";
  EXPECT_EQ(counter(), ConstanceGame::of(h.world).CURRENT_PLAYER);

  // The sensor shows the win object on the next frame; its control pays on its first frame.
  const int crowd = ConstanceGame::of(h.world).CURRENT_PLAYER;
  ASSERT_TRUE(h.stepUntil([&] { return LevelCompleteControl::statics(h.world).instance != nullptr; }, 3));
  // The reward is 200 plus 5 for each runner at the finish: a crowd of 100 earns 700. The store
  // began without coins, so COINS equals the same sum.
  EXPECT_EQ(LevelCompleteControl::statics(h.world).instance->totalCoin, 200 + 5 * crowd);
  EXPECT_EQ(h.store.getInt("COINS", 0), 200 + 5 * crowd);
  for (Runner* r : runners()) EXPECT_TRUE(r->isCoinFlyWin);

  auto* animator = h.component<Corvane::UIAnimator>("Canvas/LevelComplete");
  GameObject& next = animator->nextButton->gameObject();
  GameObject* stars = &animator->starsContainer->gameObject();
  auto sinceEnd = [&] { return h.world.time().time - completedAt; };
  // Star i pops 0.8 + 0.2 i s after the event, the next button starts at 1.4 s (give or take
  // the frame or two between the event, its routine and the tweens' first step).
  const double starts[] = {0.8, 1.0, 1.2, 1.4};
  // Each element is sampled 0.06 s before and after its start. Star 1 must still have scale 0 at
  // 0.94 s and be above 0 at 1.06 s. Index 3 is the next button. Starts lie 0.2 s apart, so the
  // windows never overlap and the clock only has to move forward.
  for (int i = 0; i < 4; ++i) {
    GameObject& grows = i < 3 ? *stars->child(size_t(i))->child(0) : next;
    h.stepUntil([&] { return sinceEnd() >= starts[i] - 0.06; }, 200);
    EXPECT_EQ(grows.localScale().x, 0.0f) << "element " << i << " waits";
    h.stepUntil([&] { return sinceEnd() >= starts[i] + 0.06; }, 20);
    EXPECT_GT(grows.localScale().x, 0.0f) << "element " << i << " grows";
  }
  // The samples at 1.95 s and 2.1 s bracket the end of the coin flight, which must clear the flag
  // and switch off the coin object on each runner.
  h.stepUntil([&] { return sinceEnd() >= 1.95; }, 60);
  for (Runner* r : runners()) EXPECT_TRUE(r->isCoinFlyWin) << "coins fly for 2 s";
  h.stepUntil([&] { return sinceEnd() >= 2.1; }, 20);
  for (Runner* r : runners()) {
    EXPECT_FALSE(r->isCoinFlyWin);
    EXPECT_FALSE(r->CoinFlyWin->activeSelf());
  }
  EXPECT_NEAR(next.localScale().x, 1.0f, 1e-3f);
  EXPECT_EQ(h.store.getInt("COINS", 0), 200 + 5 * crowd) << "paid once";
}

// A wall across the road in front of a squad of five.
class Obstacles : public GameSession {
 protected:
  // The tap starts the run with one runner, and adding four makes the five. The wall is centred 3
  // units ahead of wherever the squad stands at that moment, so it has to be placed after the
  // scene is loaded.
  void startRunIntoWall() {
    enterMain();
    ASSERT_TRUE(tap("SetGame"));
    h.component<SquadFormation>("Squad/Runners Parent")->AddRunners(4, true);
    GameObject* wall = h.world.createObject("Wall");
    wall->setLayer(h.content.layerIndex("Obstacle"));
    wall->setPosition({0, 0.5f, h.find("Squad")->position().z + 3.0f});
    wall->addComponent<platform::BoxCollider>()->setSize({8, 1, 0.5f});
  }
};

// The listener captures a local counter by reference and the world outlives the test body, so it
// is removed before the counter goes out of scope.
TEST_F(Obstacles, LosingEveryRunnerEndsTheRunOnceWithOneSound) {
  int gameOvers = 0;
  UIManager::statics(h.world).onGameoverSet.add(this, std::function<void()>([&] { ++gameOvers; }));
  startRunIntoWall();
  ASSERT_TRUE(h.stepUntil([&] { return UIManager::IsGameover(h.world); }, 120));
  auto* sound = h.component<platform::AudioSource>("Sounds/GameOverSound");
  EXPECT_TRUE(sound->isPlaying());
  EXPECT_EQ(h.component<platform::ScreenGroup>("Canvas/GameOver")->alpha, 1.0f);
  h.step(60 * 4);  // requests keep coming every frame while the squad is empty
  UIManager::statics(h.world).onGameoverSet.remove(this);
  EXPECT_EQ(gameOvers, 1);
  EXPECT_FALSE(sound->isPlaying()) << "played once, not restarted";
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 0);
  EXPECT_EQ(h.store.getInt("COINS", 0), 0) << "game over pays nothing";
  EXPECT_FALSE(h.find("WinObject"));
}

// One way out of an end screen. The stored level starts at 2 in each case, and PrintTo makes a
// failure show the case name instead of raw bytes.
struct LeaveCase {
  const char* name;
  bool complete;  // by the key C, else by the wall
  const char* button;
  int levelAfter;
  friend void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }
};

// Inherits the wall setup and adds the case parameter, so both ways of ending begin from the same
// run.
class LeaveThroughLoading : public Obstacles, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveThroughLoading, BuildsTheRightLevelInAFreshScene) {
  h.store.setInt("LEVEL", 2);
  startRunIntoWall();
  const auto before = builtRoad();
  ASSERT_EQ(before, sequenceOf(2));
  if (GetParam().complete) {
    // The key ends the level while the wall is still ahead. One more step lets the reward control
    // pay: five runners earn 200 + 5 * 5 = 225.
    h.key(platform::Key::C);
    h.step();
    ASSERT_TRUE(UIManager::IsLevelComplete(h.world));
    h.step();
    EXPECT_EQ(h.store.getInt("COINS", 0), 200 + 5 * ConstanceGame::of(h.world).CURRENT_PLAYER);
  } else {
    ASSERT_TRUE(h.stepUntil([&] { return UIManager::IsGameover(h.world); }, 120));
  }
  h.step(120);  // the next button has grown in and can be pressed
  ASSERT_TRUE(tap(GetParam().button));
  ASSERT_TRUE(stepUntilScene("Loading", 5));
  ASSERT_TRUE(stepUntilScene("Main"));
  h.step();
  // A retry leaves LEVEL at 2 and a win raises it to 3. The road, menu state, single runner and
  // cleared end flag show that nothing of the old run carried over.
  EXPECT_EQ(h.store.getInt("LEVEL", 0), GetParam().levelAfter);
  EXPECT_EQ(builtRoad(), sequenceOf(GetParam().levelAfter));
  EXPECT_EQ(UIManager::statics(h.world).gameState, UIManager::GameState::MENU);
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 1);
  EXPECT_FALSE(ConstanceGame::of(h.world).IS_END_GAME);
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, LeaveThroughLoading,
                         ::testing::Values(LeaveCase{"RetryAfterGameOver", false, "RetryButtonCallback", 2},
                                           LeaveCase{"NextAfterKeyC", true, "NextLevelButtonCallback", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game::testing
