/*
 * Checks the two screens before the game: Splash, which gives way to MainMenu after two seconds of
 * game time, and Loading, whose bar follows the background load until Main takes over.
 */
#include <gtest/gtest.h>

#include "flow/LoadingControl.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/Harness.h"

namespace game {
namespace {

class SplashLength : public ::testing::TestWithParam<float> {};

TEST_P(SplashLength, OpensTheMenuAfterTwoSecondsOfGameTime) {
  platform::testing::Harness h;
  h.load("Splash");
  const float dt = GetParam();
  // Stops between 1.5 and 0.5 frames short of 2 s, so two more steps always cross it. With 0.1 s
  // frames it stops at 1.9 and ends at 2.1.
  h.stepUntil([&] { return h.world.time().time >= 2.0 - dt * 1.5; }, 1000, dt);
  EXPECT_EQ(h.world.sceneName(), "Splash");
  h.step(2, dt);
  EXPECT_EQ(h.world.sceneName(), "MainMenu");
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, SplashLength, ::testing::Values(1.0f / 60.0f, 1.0f / 20.0f, 0.1f));

TEST(Loading, TheBarFollowsTheLoadsOwnProgressAndMainFollows) {
  platform::testing::Harness h;
  h.load("Loading");
  auto* bar = h.component<platform::Image>("Canvas/BarBack/Bar");
  std::vector<float> fills;
  while (h.world.sceneName() == "Loading" && fills.size() < 30) {
    h.step();
    // The scene may switch during the step, after which the bar belongs to a scene that has gone.
    if (h.world.sceneName() == "Loading") fills.push_back(bar->fillAmount);
  }
  ASSERT_EQ(h.world.sceneName(), "Main");
  // The engine's background load reports 0.9 x frames done / frames until it switches.
  ASSERT_GE(fills.size(), 4u);
  // 0.15 is 0.9 / 6, a load spread over six frames.
  for (size_t i = 1; i < fills.size(); ++i) EXPECT_NEAR(fills[i] - fills[i - 1], 0.15f, 1e-5f) << "step " << i;
  EXPECT_LE(fills.back(), 0.9f);
}

TEST(Loading, StatusReadsLoadingFromThePhysicsStepAfterTheFirstPass) {
  platform::testing::Harness h;
  h.load("Loading");
  auto* status = h.component<platform::Text>("Canvas/Status");
  EXPECT_EQ(status->text, "");
  h.step(3);
  EXPECT_EQ(status->text, "Loading ...");
}

}  // namespace
}  // namespace game
