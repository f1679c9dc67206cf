/*
 * Sets the run's static flags by hand and checks which stage name currentStage derives from them
 * and from the screen shown.
 */
#include <gtest/gtest.h>

#include "autoplay/StageTrace.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "support/Harness.h"

namespace game {
namespace {

TEST(StageTrace, NamesTheStageFromTheScreenAndTheRunsFlags) {
  platform::testing::Harness h;
  EXPECT_EQ(currentStage(), "") << "no game scene";
  h.load("Main");
  h.step(2);
  EXPECT_EQ(currentStage(), "menu");
  Corvane::UIManager::instance->SetGame();
  struct Case {
    bool bonus, exitBonus, tower, arc;
    const char* stage;
  };
  // Row order shows the precedence: gift lasts from the bonus trigger until the exit flag is set,
  // and the fourth row has bonus, tower and arc on together, where tower wins over both gift and
  // boss.
  const Case cases[] = {
      {false, false, false, false, "run"}, {true, false, false, false, "gift"}, {true, true, false, false, "run"},
      {true, false, true, true, "tower"},  {false, true, false, true, "boss"},
  };
  for (const Case& c : cases) {
    ConstanceGame::IS_TRIGGER_BONUS = c.bonus;
    ConstanceGame::IS_EXIT_BONUS = c.exitBonus;
    ConstanceGame::IS_TRIGGER_TOWER = c.tower;
    ConstanceGame::IS_ARC_ARROUND = c.arc;
    EXPECT_EQ(currentStage(), c.stage);
  }
  Corvane::UIManager::instance->SetGameover();
  EXPECT_EQ(currentStage(), "gameover");
}

}  // namespace
}  // namespace game
