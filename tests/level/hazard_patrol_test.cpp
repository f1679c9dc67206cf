#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>

#include "level/CircularSaw.h"
#include "level/Spike_Move.h"
#include "platform/physics/Colliders.h"
#include "run/ConstanceGame.h"
#include "squad/Runner.h"
#include "support/Harness.h"

namespace {

using game::SidePatrol;
using platform::GameObject;
using platform::Vec3;

TEST(VectorExtension, ReplacesOnlyTheGivenComponents) {
  const Vec3 v(1.0f, 2.0f, 3.0f);
  EXPECT_EQ(Corvane::VectorExtension::With(v), v);
  EXPECT_EQ(Corvane::VectorExtension::With(v, 7.0f), Vec3(7.0f, 2.0f, 3.0f));
  EXPECT_EQ(Corvane::VectorExtension::With(v, std::nullopt, std::nullopt, -1.0f), Vec3(1.0f, 2.0f, -1.0f));
  EXPECT_EQ(Corvane::VectorExtension::With(v, 0.0f, 0.0f, 0.0f), Vec3(0.0f));
}

// Where an ideal patrol is after t seconds: legs of `duration` between the two ends.
float idealX(float first, float second, float duration, float t) {
  const float legs = t / duration;
  const float phase = legs - std::floor(legs);
  const bool back = int(std::floor(legs)) % 2 == 1;
  return back ? second + (first - second) * phase : first + (second - first) * phase;
}

struct PatrolCase {
  const char* piece;  // the obstacle placed inside the chunks
  float fps;
};

class HazardPatrol : public ::testing::TestWithParam<PatrolCase> {
 protected:
  GameObject* place(const Vec3& at) {
    GameObject* o = h.content.instantiate(h.world, GetParam().piece, nullptr, &at);
    EXPECT_NE(o, nullptr);
    return o;
  }
  platform::testing::Harness h;
};

TEST_P(HazardPatrol, TurnsAtBothEndsAtTheSameSpeedWhateverTheFrameRate) {
  GameObject* o = place({1.3f, 0.25f, 5.0f});
  auto* patrol = o->getComponent<SidePatrol>();
  ASSERT_NE(patrol, nullptr);
  const float first = patrol->minMaxX.x, second = patrol->minMaxX.y, duration = patrol->patrolDuration;
  const float dt = 1.0f / GetParam().fps;
  const float speed = std::abs(second - first) / duration;
  const float lo = std::min(first, second), hi = std::max(first, second);

  h.step(1, dt);
  EXPECT_EQ(patrol->targetPosition, Vec3(second, 0.25f, 5.0f)) << "the patrol starts at the first end";
  float minX = o->position().x, maxX = minX;
  std::vector<float> targets{patrol->targetPosition.x};
  const int frames = int(std::lround(2.5f * duration / dt));
  for (int f = 1; f < frames; ++f) {
    h.step(1, dt);
    minX = std::min(minX, o->position().x);
    maxX = std::max(maxX, o->position().x);
    if (patrol->targetPosition.x != targets.back()) targets.push_back(patrol->targetPosition.x);
    ASSERT_FLOAT_EQ(o->position().y, 0.25f);
    ASSERT_FLOAT_EQ(o->position().z, 5.0f);
  }
  EXPECT_EQ(minX, lo) << "reaches an end exactly and never passes it";
  EXPECT_EQ(maxX, hi);
  EXPECT_EQ(targets, (std::vector<float>{second, first, second}));
  // A leg ends on a frame boundary, so each turn may lose up to one frame.
  const float t = float(frames) * dt;
  EXPECT_NEAR(o->position().x, idealX(first, second, duration, t), speed * dt * 3.0f);
}

// Each leg lasts exactly patrolDuration: the obstacle stands on an end point in one frame only,
// the frame one leg ends and the next one starts in, with no extra frame of rest at the ends.
// The first leg moves from the frame it starts in, so it ends legFrames later counting that one.
TEST_P(HazardPatrol, EachLegLastsExactlyItsDurationInFrames) {
  GameObject* o = place({0.0f, 0.0f, 5.0f});
  auto* patrol = o->getComponent<SidePatrol>();
  patrol->patrolDuration = 2.0f;
  const float fps = GetParam().fps;
  const long legFrames = std::lround(2.0f * fps);
  std::vector<long> atAnEnd;
  for (long f = 1; f <= 3 * legFrames + 2; ++f) {
    h.step(1, 1.0f / fps);
    const float x = o->position().x;
    if (x == patrol->minMaxX.x || x == patrol->minMaxX.y) atAnEnd.push_back(f);
  }
  EXPECT_EQ(atAnEnd, (std::vector<long>{legFrames, 2 * legFrames, 3 * legFrames}));
}

INSTANTIATE_TEST_SUITE_P(Pieces, HazardPatrol,
                         ::testing::Values(PatrolCase{"ChunkSawBlade", 30.0f}, PatrolCase{"ChunkSawBlade", 60.0f},
                                           PatrolCase{"ChunkSawBlade", 144.0f}, PatrolCase{"ChunkSpikeBlock", 30.0f},
                                           PatrolCase{"ChunkSpikeBlock", 60.0f}, PatrolCase{"ChunkSpikeBlock", 144.0f}),
                         [](const auto& info) {
                           return std::string(info.param.piece) + "_" + std::to_string(int(info.param.fps)) + "fps";
                         });

TEST(HazardPatrolEnds, EqualEndsHoldTheObstacleInPlace) {
  platform::testing::Harness h;
  const Vec3 at(0.0f, 0.0f, 2.0f);
  GameObject* o = h.content.instantiate(h.world, "ChunkSpikeBlock", nullptr, &at);
  auto* patrol = o->getComponent<game::Spike_Move>();
  patrol->minMaxX = {1.5f, 1.5f};
  for (int f = 0; f < 400; ++f) {
    h.step(1);
    ASSERT_NEAR(glm::length(o->position() - Vec3(1.5f, 0.0f, 2.0f)), 0.0f, 1e-5f) << "frame " << f;
  }
  EXPECT_EQ(patrol->targetPosition.x, 1.5f);
}

TEST(HazardSaw, BladeSpinsAboutForwardByRotationSpeedPerSecond) {
  for (const float fps : {30.0f, 60.0f, 120.0f}) {
    platform::testing::Harness h;
    GameObject* o = h.content.instantiate(h.world, "ChunkSawBlade");
    auto* saw = o->getComponent<game::CircularSaw>();
    ASSERT_NE(saw->renderer, nullptr);
    saw->rotationSpeed = 90.0f;
    h.step(int(fps), 1.0f / fps);
    const Vec3 up = saw->renderer->localRotation() * Vec3(0.0f, 1.0f, 0.0f);
    EXPECT_NEAR(up.x, -1.0f, 1e-3f) << fps << " fps: a quarter turn about z in one second";
    EXPECT_NEAR(glm::length(saw->renderer->localRotation() * Vec3(0.0f, 0.0f, 1.0f) - Vec3(0.0f, 0.0f, 1.0f)), 0.0f,
                1e-4f);
  }
}

// The obstacles kill through the runner's own overlap test: a runner standing in the saw's path
// dies when the blade comes by, and one standing beside the track does not.
TEST(HazardSaw, RunnersInItsPathDie) {
  platform::testing::Harness h;
  h.content.instantiate(h.world, "ChunkSaw");
  const Vec3 inPath(0.0f, 0.0f, 10.0f), beside(0.0f, 0.0f, 11.0f);
  auto* hit = h.content.instantiate(h.world, "Runner", nullptr, &inPath)->getComponent<game::Runner>();
  auto* spared = h.content.instantiate(h.world, "Runner", nullptr, &beside)->getComponent<game::Runner>();
  game::ConstanceGame::of(h.world).CURRENT_PLAYER = 2;
  h.step(90);
  EXPECT_FALSE(hit->mCollider->enabled());
  EXPECT_TRUE(spared->mCollider->enabled());
  EXPECT_EQ(game::ConstanceGame::of(h.world).CURRENT_PLAYER, 1);
}

}  // namespace
