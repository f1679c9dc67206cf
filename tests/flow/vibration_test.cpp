#include <gtest/gtest.h>

#include "flow/VibrationButton.h"
#include "platform/input/Haptics.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "support/Harness.h"

namespace {

// Runners lost in the run, with the switch as stored; the buzzes asked for meanwhile.
int buzzesForALoss(platform::testing::Harness& h) {
  h.component<Corvane::UIManager>("Canvas")->SetGame();
  game::ConstanceGame::of(h.world).CURRENT_PLAYER = 20;
  h.step(2);
  const int before = platform::haptics::requested();
  game::ConstanceGame::of(h.world).CURRENT_PLAYER = 12;
  h.step(60);
  return platform::haptics::requested() - before;
}

// The switch is remembered like SOUND and MUSIC, and a loss buzzes only while it is on.
TEST(VibrationSwitch, IsRememberedAndSilencesTheBuzz) {
  platform::testing::Harness h;
  h.load("Main");
  h.step(2);
  EXPECT_EQ(buzzesForALoss(h), 1) << "on by default";
  auto* button = h.world.findComponent<Corvane::VibrationButton>(true);
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->IsOn());
  button->SwitchVibrationState();
  EXPECT_EQ(h.store.getInt("VIBRATION", 0), 1);
  h.load("Main");
  h.step(2);
  EXPECT_FALSE(h.world.findComponent<Corvane::VibrationButton>(true)->IsOn()) << "remembered";
  EXPECT_EQ(buzzesForALoss(h), 0);
}

}  // namespace
