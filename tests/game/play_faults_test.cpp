#include <limits>

#include "flow/UIAnimator.h"
#include "game/game_session.h"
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
  ASSERT_TRUE(UIManager::IsLevelComplete());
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
  ASSERT_TRUE(UIManager::IsLevelComplete());
  EXPECT_EQ(h.store.getInt("LEVEL", 0), kTop);
}

// "Tap to run!": a touch anywhere on the menu that is not one of its buttons starts the run, and
// a slide begun that way steers at once; the buttons keep their own meaning.
TEST_F(PlayFaults, ATapOrSlideAnywhereOnTheMenuStartsTheRun) {
  enterMain();
  ASSERT_EQ(UIManager::gameState, GameState::MENU);
  const float x0 = h.find("Squad")->position().x;
  h.touchDown(200, 900);
  h.step();
  EXPECT_EQ(UIManager::gameState, GameState::GAME);
  for (int i = 1; i <= 10; ++i) {
    h.touchMove(200 + 20.0f * float(i), 900);
    h.step();
  }
  EXPECT_GT(h.find("Squad")->position().x, x0 + 0.5f) << "the same slide steers";
  h.touchUp(400, 900);
  h.step();

  enterMain();
  ASSERT_TRUE(tap("SetSettings"));
  EXPECT_EQ(UIManager::gameState, GameState::SETTINGS) << "a button is not a tap on the road";
}

}  // namespace
}  // namespace game::testing
