#include <limits>

#include "flow/ConstanceGame.h"
#include "flow/UIAnimator.h"
#include "game/game_session.h"
#include "platform/ui/Text.h"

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

}  // namespace
}  // namespace game::testing
