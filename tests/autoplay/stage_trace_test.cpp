/*
 * Walks one world through no scene, the menu, a run and a game over, and checks the stage name
 * that currentStage derives from the screen and four run flags.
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
  EXPECT_EQ(currentStage(h.world), "") << "no game scene";
  h.load("Main");
  h.step(2);
  EXPECT_EQ(currentStage(h.world), "menu");
  Corvane::UIManager::statics(h.world).instance->SetGame();
  struct Case {
    bool bonus, exitBonus, tower, arc;
    const char* stage;
  };
  // Several flags can be set at once, so the rows fix which one wins: bonus with exitBonus is a
  // plain run again, while tower beats both bonus and arc.
  const Case cases[] = {
      {false, false, false, false, "run"}, {true, false, false, false, "gift"}, {true, true, false, false, "run"},
      {true, false, true, true, "tower"},  {false, true, false, true, "boss"},
  };
  for (const Case& c : cases) {
    ConstanceGame::of(h.world).IS_TRIGGER_BONUS = c.bonus;
    ConstanceGame::of(h.world).IS_EXIT_BONUS = c.exitBonus;
    ConstanceGame::of(h.world).IS_TRIGGER_TOWER = c.tower;
    ConstanceGame::of(h.world).IS_ARC_ARROUND = c.arc;
    EXPECT_EQ(currentStage(h.world), c.stage);
  }
  Corvane::UIManager::statics(h.world).instance->SetGameover();
  EXPECT_EQ(currentStage(h.world), "gameover");
}

}  // namespace
}  // namespace game
