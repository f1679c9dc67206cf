/*
 * Checks the side-to-side patrol of the saw and spike obstacles, the spin of the blade and the
 * vector helper. Each patrol case takes one moving part out of a chunk, steps the world and
 * compares its position with the ends and duration stored in the component.
 */
#include <gtest/gtest.h>

#include "level/PatrolX.h"
#include "level/VectorExtension.h"
#include "support/Harness.h"

namespace game {
namespace {

using platform::GameObject;

TEST(VectorExtensionWith, ReplacesOnlyTheGivenComponents) {
  const platform::Vec3 v(1, 2, 3);
  EXPECT_EQ(Corvane::VectorExtension::With(v, 9.0f), platform::Vec3(9, 2, 3));
  EXPECT_EQ(Corvane::VectorExtension::With(v, std::nullopt, std::nullopt, 7.0f), platform::Vec3(1, 2, 7));
  EXPECT_EQ(Corvane::VectorExtension::With(v), v);
}

class Patrol : public ::testing::Test {
 protected:
  // Returns the moving part at the given path, not the chunk's root, since the part carries the
  // patrol component.
  GameObject* obstacle(const char* chunk, const char* path) {
    GameObject* root = h.content.instantiate(h.world, chunk);
    return root->findChild(path);
  }
  platform::testing::Harness h;
};

TEST_F(Patrol, StartsAtTheFirstEndAndCrossesAtConstantSpeedBothWays) {
  GameObject* saw = obstacle("MovingSaw", "Saw");
  saw->setPosition({1.0f, 0.5f, 10});  // authored off the patrol line: the first end wins
  auto* patrol = saw->getComponent<CircularSaw>();
  const float a = patrol->minMaxX.x, b = patrol->minMaxX.y, leg = patrol->patrolDuration;
  h.step();
  // The first frame already moves: one sixtieth of a second's travel from the first end.
  EXPECT_NEAR(saw->position().x, a + (b - a) / leg / 60.0f, 1e-3f);
  EXPECT_EQ(saw->position().y, 0.5f);
  EXPECT_EQ(saw->position().z, 10.0f);
  // Half a leg is the midpoint going out, one and a half legs the midpoint coming back. The last
  // wait adds 0.02 s, just over one frame, so the second turn has happened and the target is the
  // far end again.
  h.stepUntil([&] { return h.world.time().time >= leg * 0.5; }, 1000);
  EXPECT_NEAR(saw->position().x, (a + b) * 0.5f, 0.05f);
  h.stepUntil([&] { return h.world.time().time >= leg * 1.5; }, 1000);
  EXPECT_NEAR(saw->position().x, (a + b) * 0.5f, 0.05f) << "on its way back";
  EXPECT_EQ(patrol->targetPosition.x, a);
  h.stepUntil([&] { return h.world.time().time >= leg * 2.0 + 0.02; }, 1000);
  EXPECT_EQ(patrol->targetPosition.x, b);
}

TEST_F(Patrol, TheSawBladeSpinsAboutTheForwardAxis) {
  GameObject* saw = obstacle("MovingSaw", "Saw");
  auto* patrol = saw->getComponent<CircularSaw>();
  h.step(6, 0.05f);
  const float expected = glm::radians(patrol->rotationSpeed * 0.3f);
  const platform::Quat q = patrol->renderer->rotation();
  // Six frames of 0.05 s make 0.3 s. The angle read from a quaternion stays within one turn, so
  // the expected one is wrapped: 1500 degrees per second would give 450, read as 90.
  EXPECT_NEAR(glm::angle(q), std::fmod(expected, glm::two_pi<float>()), 1e-3f);
  // The axis may come out pointing either way along z, hence the absolute value.
  EXPECT_NEAR(std::abs(glm::axis(q).z), 1.0f, 1e-4f);
}

TEST_F(Patrol, EqualEndsKeepTheObstacleStill) {
  GameObject* spikes = obstacle("MovingSpikes", "SpikesNear");
  auto* patrol = spikes->getComponent<Spike_Move>();
  patrol->minMaxX = {0.5f, 0.5f};
  h.step(200);
  EXPECT_EQ(spikes->position().x, 0.5f);
}

}  // namespace
}  // namespace game
