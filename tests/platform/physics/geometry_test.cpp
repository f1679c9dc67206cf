/*
 * Compares CollisionWorld's overlap decision with Bullet's narrow phase for pairs of random
 * shapes. Each trial builds a fresh world with two colliders, steps it, asks Bullet for the
 * closest distance between the same two objects and expects pairCount() to match the sign of that
 * distance.
 */
#include <algorithm>
#include <btBulletCollisionCommon.h>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/core/Random.h"
#include "platform/physics/CollisionWorld.h"

namespace platform {
namespace {

// Bullet's closest distance between two objects; positive infinity when it reports no point.
struct ClosestDistance : btCollisionWorld::ContactResultCallback {
  float distance = std::numeric_limits<float>::infinity();
  // Bullet may report several contact points; the smallest distance is kept, and a negative one
  // means penetration.
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    distance = std::min(distance, static_cast<float>(cp.getDistance()));
    return 0;
  }
};

// Fills the dimensions of every type, so each shape uses the same number of random draws. Height
// can fall below twice the radius, which brings in capsules without a straight part.
ColliderShape randomShape(ShapeType type) {
  ColliderShape shape;
  shape.type = type;
  shape.halfExtents = {Random::range(0.2f, 1.5f), Random::range(0.2f, 1.5f), Random::range(0.2f, 1.5f)};
  shape.radius = Random::range(0.1f, 1.0f);
  shape.height = Random::range(0.0f, 4.0f);
  return shape;
}

Pose randomPose(float spread) {
  // The fixed z of 1 keeps the vector from having zero length, which normalize cannot handle.
  const glm::vec3 axis = glm::normalize(glm::vec3(Random::range(-1.0f, 1.0f), Random::range(-1.0f, 1.0f), 1.0f));
  return {{Random::range(-spread, spread), Random::range(-spread, spread), Random::range(-spread, spread)},
          glm::angleAxis(Random::range(0.0f, 6.283f), axis),
          glm::vec3(1.0f)};
}

struct ShapePair {
  ShapeType a;
  ShapeType b;
};

class ExactPairTest : public ::testing::TestWithParam<ShapePair> {};

// Our exact tests against Bullet's own narrow phase on random placements, leaving out the
// near-touching cases where both are within rounding of each other.
TEST_P(ExactPairTest, AgreesWithBulletNarrowPhase) {
  constexpr float kAmbiguous = 2e-3f;
  // A fixed seed for each shape pair makes a failing trial repeatable.
  Random::seed(11 + static_cast<int>(GetParam().a) * 3 + static_cast<int>(GetParam().b));
  int overlapping = 0;
  int separate = 0;
  for (int trial = 0; trial < 400; ++trial) {
    CollisionWorld world;
    ColliderDef a;
    a.shape = randomShape(GetParam().a);
    // One side needs a body, or step() would make no pair.
    a.hasBody = true;
    ColliderDef b;
    b.shape = randomShape(GetParam().b);
    // A spread of 0 puts A at the origin; B lies up to 2 away on each axis, which yields both
    // overlaps and gaps.
    const ColliderId idA = world.create(a, randomPose(0.0f));
    const ColliderId idB = world.create(b, randomPose(2.0f));
    world.step();
    ClosestDistance closest;
    world.bulletWorld().contactPairTest(&world.bulletObject(idA), &world.bulletObject(idB), closest);
    // Infinity passes this filter and counts as separate.
    if (std::abs(closest.distance) < kAmbiguous) continue;
    const bool bulletOverlaps = closest.distance < 0.0f;
    (bulletOverlaps ? overlapping : separate)++;
    EXPECT_EQ(world.pairCount() == 1, bulletOverlaps) << "trial " << trial << " bullet distance " << closest.distance;
  }
  // Guards against a run that agrees only because nearly all placements fell on one side.
  EXPECT_GT(overlapping, 40);
  EXPECT_GT(separate, 40);
}

// kNames must keep the order of ShapeType's values.
std::string pairName(const ::testing::TestParamInfo<ShapePair>& info) {
  const char* const kNames[] = {"Box", "Sphere", "Capsule"};
  return std::string(kNames[static_cast<int>(info.param.a)]) + kNames[static_cast<int>(info.param.b)];
}

INSTANTIATE_TEST_SUITE_P(Shapes, ExactPairTest,
                         ::testing::Values(ShapePair{ShapeType::Box, ShapeType::Box},
                                           ShapePair{ShapeType::Box, ShapeType::Capsule},
                                           ShapePair{ShapeType::Capsule, ShapeType::Capsule},
                                           ShapePair{ShapeType::Sphere, ShapeType::Box},
                                           ShapePair{ShapeType::Sphere, ShapeType::Capsule},
                                           ShapePair{ShapeType::Sphere, ShapeType::Sphere}),
                         pairName);

}  // namespace
}  // namespace platform
