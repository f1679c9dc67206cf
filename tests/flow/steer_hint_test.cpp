#include "flow/SteerHint.h"

#include <gtest/gtest.h>

#include "autoplay/Autoplay.h"
#include "run/UIManager.h"
#include "squad/SquadController.h"
#include "support/Harness.h"

namespace game {
namespace {

SteerHint* hintOf(platform::testing::Harness& h) { return h.component<SteerHint>("Canvas/SteerHint"); }

// Until the first slide, on the first levels: then never again, also after the next load.
TEST(SteerHintShown, UntilThePlayerSlidesOnceAndNeverAfter) {
  platform::testing::Harness h;
  h.load("Main");
  h.step(2);
  ASSERT_NE(hintOf(h), nullptr);
  EXPECT_TRUE(hintOf(h)->shown()) << "in the menu";
  h.component<Corvane::UIManager>("Canvas")->SetGame();
  h.step(2);
  EXPECT_TRUE(hintOf(h)->shown()) << "in the run, before steering";
  h.touchDown(360, 300);
  h.step(1);
  h.touchMove(520, 300);
  h.step(2);
  h.touchUp(520, 300);
  h.step(1);
  EXPECT_FALSE(hintOf(h)->shown());
  EXPECT_EQ(h.store.getInt(SteerHint::kSteeredKey, 0), 1);
  h.load("Main");
  h.step(2);
  EXPECT_FALSE(hintOf(h)->shown()) << "remembered";
}

TEST(SteerHintShown, NotFromTheThirdLevelOn) {
  platform::testing::Harness h;
  h.store.setInt("LEVEL", 3);
  h.load("Main");
  h.step(2);
  EXPECT_FALSE(hintOf(h)->shown());
}

// A player who never steers keeps the hint, but it makes way whenever a gate pair passes behind it.
TEST(SteerHintShown, MakesWayForEveryGatePairThatPassesBehindIt) {
  platform::testing::Harness h;
  Autoplay idle;
  idle.setSkill(Skill::Idle, 1);
  h.load("Main");
  int hiddenRuns = 0;
  bool shownBefore = false;
  for (int i = 0; i < 60 * 20; ++i) {
    idle.beforeFrame(h.world);
    h.step();
    if (Corvane::UIManager::statics(h.world).gameState != Corvane::UIManager::GameState::GAME) continue;
    const bool shown = hintOf(h)->shown();
    if (shownBefore && !shown) ++hiddenRuns;
    shownBefore = shown;
  }
  EXPECT_TRUE(shownBefore) << "back once the gates are past";
  EXPECT_GE(hiddenRuns, 3) << "the three gate pairs of the first level";
}

}  // namespace
}  // namespace game
