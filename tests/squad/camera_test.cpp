/*
 * Compares where the camera stands relative to the squad before and after a change of state,
 * stepping the scene frame by frame so that both the final place and the way there are checked.
 * The fixture can look up the camera only after the base SetUp, which provides the scene and the
 * squad.
 */
#include <gtest/gtest.h>

#include "platform/gfx/CameraFollow.h"
#include "squad/SquadCamera.h"
#include "squad_scene.h"

namespace game {
namespace {

class SquadCameraScene : public testing::SquadScene {
 protected:
  void SetUp() override {
    SquadScene::SetUp();
    camera = h.find("Main Camera");
    director = camera->getComponent<SquadCamera>();
    ASSERT_TRUE(director);
  }
  float distance() const { return glm::length(camera->position() - squad->position()); }

  platform::GameObject* camera = nullptr;
  SquadCamera* director = nullptr;
};

TEST_F(SquadCameraScene, PullsBackSmoothlyAsTheCrowdSpreads) {
  h.step(30);
  const float near = distance();
  squadOf(50, 160);
  const float wanted = director->pullBackFor(formation->GetSquadRadius());
  ASSERT_GT(wanted, 1.0f);
  // Taken after the crowd has grown and before the next frame, so a jump in the very first frame
  // would count as the biggest step.
  float last = distance(), biggestStep = 0.0f;
  for (int i = 0; i < 120; ++i) {
    h.step(1);
    biggestStep = std::max(biggestStep, std::abs(distance() - last));
    last = distance();
  }
  EXPECT_NEAR(distance(), near + wanted, 0.05f);
  EXPECT_LT(biggestStep, wanted / 4.0f) << "no jump";
  EXPECT_EQ(director->pullBackFor(0.3f), 0.0f) << "a lone runner needs no pull-back";
  EXPECT_EQ(director->pullBackFor(100.0f), director->maxPullBack);
}

TEST_F(SquadCameraScene, RisesForTheBossFightAndReturnsAfterIt) {
  h.step(60);
  const float runHeight = camera->position().y - squad->position().y;
  // The flag alone raises the camera; the test needs no boss.
  ConstanceGame::of(h.world).IS_ARC_ARROUND = true;
  h.step(120);
  EXPECT_GT(camera->position().y - squad->position().y, runHeight + 1.0f);
  ConstanceGame::of(h.world).IS_ARC_ARROUND = false;
  h.step(120);
  EXPECT_NEAR(camera->position().y - squad->position().y, runHeight, 0.05f);
}

}  // namespace
}  // namespace game
