#include <limits>

#include "flow/UIAnimator.h"
#include "game/game_session.h"
#include "level/RoadManager.h"
#include "platform/core/Log.h"
#include "platform/ui/Text.h"
#include "run/ConstanceGame.h"

namespace game::testing {
namespace {

using Corvane::UIManager;

class PlayFaults : public GameSession {};

// The next button grows in from scale 0: until it is seen it cannot be pressed, so an early tap
// neither leaves the screen nor skips the x3 offer.
TEST_F(PlayFaults, TheNextButtonIsNotPressableWhileItCannotBeSeen) {
  enterMain();
  ASSERT_TRUE(tap("SetGame"));
  h.key(platform::Key::C);
  h.step();
  ASSERT_TRUE(UIManager::IsLevelComplete(h.world));
  auto* animator = h.component<Corvane::UIAnimator>("Canvas/LevelComplete");
  ASSERT_EQ(animator->nextButton->gameObject().localScale().x, 0.0f);
  ASSERT_TRUE(tap("NextLevelButtonCallback"));
  h.step(3);
  EXPECT_EQ(h.world.sceneName(), "Main") << "an invisible button took the tap";
  h.step(120);
  ASSERT_NEAR(animator->nextButton->gameObject().localScale().x, 1.0f, 1e-3f);
  ASSERT_TRUE(tap("NextLevelButtonCallback"));
  EXPECT_TRUE(stepUntilScene("Loading", 5)) << "once grown it works";
}

// The highest stored level is captioned as the level after it and completing it keeps it.
TEST_F(PlayFaults, TheHighestStoredLevelSaturates) {
  constexpr int kTop = std::numeric_limits<int>::max();
  h.store.setInt("LEVEL", kTop);
  enterMain();
  ASSERT_TRUE(tap("SetGame"));
  EXPECT_EQ(h.component<platform::Text>("Canvas/Game/LevelText")->text, "Level 2147483648");
  h.key(platform::Key::C);
  h.step();
  ASSERT_TRUE(UIManager::IsLevelComplete(h.world));
  EXPECT_EQ(h.store.getInt("LEVEL", 0), kTop);
}

// "Tap to run!": a touch anywhere on the menu that is not one of its buttons starts the run, and
// a slide begun that way steers at once; the buttons keep their own meaning.
TEST_F(PlayFaults, ATapOrSlideAnywhereOnTheMenuStartsTheRun) {
  enterMain();
  ASSERT_EQ(UIManager::statics(h.world).gameState, GameState::MENU);
  const float x0 = h.find("Squad")->position().x;
  h.touchDown(200, 900);
  h.step();
  EXPECT_EQ(UIManager::statics(h.world).gameState, GameState::GAME);
  for (int i = 1; i <= 10; ++i) {
    h.touchMove(200 + 20.0f * float(i), 900);
    h.step();
  }
  EXPECT_GT(h.find("Squad")->position().x, x0 + 0.5f) << "the same slide steers";
  h.touchUp(400, 900);
  h.step();

  enterMain();
  ASSERT_TRUE(tap("SetSettings"));
  EXPECT_EQ(UIManager::statics(h.world).gameState, GameState::SETTINGS) << "a button is not a tap on the road";
}

// The crowd counter is world text: it must not stand over the end panels, so it goes with them.
TEST_F(PlayFaults, TheCrowdCounterIsHiddenOnTheEndScreens) {
  enterMain();
  ASSERT_TRUE(tap("SetGame"));
  EXPECT_NE(h.find("Squad/Counter"), nullptr);
  h.key(platform::Key::C);
  h.step(2);
  ASSERT_TRUE(UIManager::IsLevelComplete(h.world));
  EXPECT_EQ(h.find("Squad/Counter"), nullptr) << "hidden behind the level-complete panel";
}

struct TowerCase {
  const char* name;
  int level;  // even: ends at the finish line; odd: with the boss
};

class TowerLevel : public PlayFaults, public ::testing::WithParamInterface<TowerCase> {};

// A level with a tower in it plays to its end: the tower stop neither swallows the gift area
// nor keeps the squad from stopping there, and the finish still completes the level.
TEST_P(TowerLevel, PlaysToItsEnd) {
  h.store.setInt("LEVEL", GetParam().level);
  h.load("Main");
  auto* road = h.component<Corvane::RoadManager>("RoadManager");
  auto& chunks = road->levelSequences.at(size_t(GetParam().level)).chunks;
  chunks.insert(chunks.begin() + 2, Corvane::LevelPiece{{"EnemyChunkTower"}, nullptr});
  h.step();
  bool gift = false;
  for (int frame = 0; frame < 60 * 90 && !UIManager::IsLevelComplete(h.world) && !UIManager::IsGameover(h.world);
       ++frame) {
    autoplay.beforeFrame(h.world);
    h.step();
    gift = gift || platform::Log::contains("giftRunner: ");
  }
  EXPECT_TRUE(UIManager::IsLevelComplete(h.world)) << "the level ends in a win";
  EXPECT_TRUE(gift) << "the gift area still opened after the tower";
  EXPECT_EQ(h.find("RoadManager/EnemyChunkTower(Clone)/Tower"), nullptr) << "the tower fell";
}

INSTANTIATE_TEST_SUITE_P(Levels, TowerLevel, ::testing::Values(TowerCase{"FinishLine", 0}, TowerCase{"Boss", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game::testing
