/*
 * Checks CollisionWorld, the layer that knows only colliders, poses and ids. The first half puts
 * one collider in a fresh world for each table row and asks overlapSphere whether a query sphere
 * touches it. The second half moves or changes colliders between calls to step() and compares the
 * resulting events as text. Colliders there carry a pointer to a name as user data, which is how
 * an event is turned into words such as "stay target body".
 */
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/physics/CollisionWorld.h"

namespace platform {
namespace {

const glm::vec3 kY(0, 1, 0);
const glm::vec3 kZ(0, 0, 1);

ColliderDef sphere(float radius) {
  ColliderDef def;
  def.shape.type = ShapeType::Sphere;
  def.shape.radius = radius;
  return def;
}

ColliderDef box(glm::vec3 halfExtents) {
  ColliderDef def;
  def.shape.type = ShapeType::Box;
  def.shape.halfExtents = halfExtents;
  return def;
}

ColliderDef capsule(float radius, float height) {
  ColliderDef def;
  def.shape.type = ShapeType::Capsule;
  def.shape.radius = radius;
  def.shape.height = height;
  return def;
}

// Takes the definition by value, so a shared constant such as kUnitSphere can be varied for one
// case without changing it for the others.
ColliderDef with(ColliderDef def, auto&& change) {
  change(def);
  return def;
}

// The default rotation is the identity, with w given first.
Pose at(glm::vec3 position, glm::quat rotation = {1, 0, 0, 0}, glm::vec3 scale = glm::vec3(1)) {
  return {position, rotation, scale};
}

glm::quat turn(float degrees, glm::vec3 axis) { return glm::angleAxis(glm::radians(degrees), axis); }

// One row: a single collider, one query sphere, and whether they should meet. The name also
// becomes the test's name, so it must be unique and made of letters, digits or underscores.
struct OverlapCase {
  const char* name;
  ColliderDef def;
  Pose pose;
  glm::vec3 center;
  float radius;
  // One bit for each layer: 1u << 3 finds layer 3 alone, and ~0u finds all of them.
  std::uint32_t mask;
  bool includeTriggers;
  bool hit;
};

const ColliderDef kUnitSphere = sphere(0.5f);
const ColliderDef kUnitBox = box(glm::vec3(1));
// The height includes both caps: 3 / 2 - 0.5 leaves 1 for each half of the segment, and the caps
// reach y 1.5.
const ColliderDef kPillar = capsule(0.5f, 3.0f);  // segment from y -1 to +1

// Rows come in near pairs just inside and outside the reach. Two spheres of 0.5 meet up to 1.0, so
// 0.95 hits and 1.05 misses. BoxCornerInsideBoundsOnly lies 0.3 from the corner on each axis, a
// distance of 0.52 against a radius of 0.5, so a test of bounds alone would wrongly hit. A box
// turned by 45 degrees reaches 1.41 along x. A scaled sphere takes its largest axis: 0.5 * 3 gives
// 1.5, even along x.
const OverlapCase kOverlapCases[] = {
    {"SphereReach", kUnitSphere, at({}), {0.95f, 0, 0}, 0.5f, ~0u, true, true},
    {"SphereBeyondReach", kUnitSphere, at({}), {1.05f, 0, 0}, 0.5f, ~0u, true, false},
    {"BoxFace", kUnitBox, at({}), {1.45f, 0, 0}, 0.5f, ~0u, true, true},
    {"BoxBeyondFace", kUnitBox, at({}), {1.55f, 0, 0}, 0.5f, ~0u, true, false},
    {"BoxCornerInsideBoundsOnly", kUnitBox, at({}), {1.3f, 1.3f, 1.3f}, 0.5f, ~0u, true, false},
    {"RotatedBoxCorner", kUnitBox, at({}, turn(45, kZ)), {1.35f, 0, 0}, 0.1f, ~0u, true, true},
    {"RotatedLongBoxAlongZ", box({2, 0.5f, 0.5f}), at({}, turn(90, kY)), {0, 0, 1.8f}, 0.2f, ~0u, true, true},
    {"RotatedLongBoxNotAlongX", box({2, 0.5f, 0.5f}), at({}, turn(90, kY)), {1.8f, 0, 0}, 0.2f, ~0u, true, false},
    {"CapsuleCap", kPillar, at({}), {0, 1.55f, 0}, 0.1f, ~0u, true, true},
    {"CapsuleAboveCap", kPillar, at({}), {0, 1.65f, 0}, 0.1f, ~0u, true, false},
    {"CapsuleSide", kPillar, at({}), {0.55f, 0.5f, 0}, 0.1f, ~0u, true, true},
    {"CapsuleBeyondSide", kPillar, at({}), {0.65f, 0.5f, 0}, 0.1f, ~0u, true, false},
    {"CapsuleLaidAlongX", kPillar, at({}, turn(90, kZ)), {1.55f, 0, 0}, 0.1f, ~0u, true, true},
    {"LayerInMask", with(kUnitSphere, [](auto& d) { d.layer = 3; }), at({}), {}, 0.1f, 1u << 3, true, true},
    {"LayerOutOfMask", with(kUnitSphere, [](auto& d) { d.layer = 3; }), at({}), {}, 0.1f, ~(1u << 3), true, false},
    {"TriggerIncluded", with(kUnitSphere, [](auto& d) { d.isTrigger = true; }), at({}), {}, 0.1f, ~0u, true, true},
    {"TriggerExcluded", with(kUnitSphere, [](auto& d) { d.isTrigger = true; }), at({}), {}, 0.1f, ~0u, false, false},
    {"SolidWithTriggersExcluded", kUnitSphere, at({}), {}, 0.1f, ~0u, false, true},
    {"Disabled", with(kUnitSphere, [](auto& d) { d.enabled = false; }), at({}), {}, 0.1f, ~0u, true, false},
    {"SphereScaledByLargestAxis", kUnitSphere, at({}, {1, 0, 0, 0}, {1, 3, 1}), {1.55f, 0, 0}, 0.1f, ~0u, true, true},
    {"BoxScaledAlongX", box(glm::vec3(0.5f)), at({}, {1, 0, 0, 0}, {4, 1, 1}), {2.05f, 0, 0}, 0.1f, ~0u, true, true},
    {"BoxScaledAlongXNotY",
     box(glm::vec3(0.5f)),
     at({}, {1, 0, 0, 0}, {4, 1, 1}),
     {0, 0.65f, 0},
     0.1f,
     ~0u,
     true,
     false},
    {"OffsetCentreScaledAndRotated",
     with(sphere(0.25f),
          [](auto& d) {
            // Scale, then rotation, then position: (1, 0, 0) doubles to (2, 0, 0), turns to (0, 0,
            // -2) and moves to (0, 1, -2). The radius doubles to 0.5, so the sphere ends at z -2.5
            // and the query at -2.55 with radius 0.1 touches it.
            d.shape.center = {1, 0, 0};
          }),
     at({0, 1, 0}, turn(90, kY), glm::vec3(2)),
     {0, 1, -2.55f},
     0.1f,
     ~0u,
     true,
     true},
    {"OffsetCentreNotAtOwner",
     with(sphere(0.25f),
          [](auto& d) {
            // Same collider as the row above, queried at its owner's position. That is 2 from the
            // real centre, so a hit would mean the offset was ignored.
            d.shape.center = {1, 0, 0};
          }),
     at({0, 1, 0}, turn(90, kY), glm::vec3(2)),
     {0, 1, 0},
     0.1f,
     ~0u,
     true,
     false},
};

class OverlapSphere : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(OverlapSphere, FindsExactlyTheOverlappingColliders) {
  const OverlapCase& c = GetParam();
  CollisionWorld world;
  const ColliderId id = world.create(c.def, c.pose);
  std::vector<ColliderId> hits;
  world.overlapSphere(c.center, c.radius, c.mask, hits, c.includeTriggers);
  // The whole list is compared, so a collider reported twice fails as well.
  EXPECT_EQ(hits, c.hit ? std::vector<ColliderId>{id} : std::vector<ColliderId>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlapSphere, ::testing::ValuesIn(kOverlapCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CollisionWorldQuery, SeesAMoveAtOnceAndReportsInCreationOrderAcrossSlotReuse) {
  CollisionWorld world;
  const ColliderId first = world.create(kUnitSphere, at({0, 0, 0}));
  const ColliderId doomed = world.create(kUnitSphere, at({0.5f, 0, 0}));
  const ColliderId second = world.create(kUnitSphere, at({10, 0, 0}));
  world.destroy(doomed);
  const ColliderId third = world.create(kUnitSphere, at({-0.5f, 0, 0}));  // takes doomed's slot
  EXPECT_EQ(third.index, doomed.index);
  // The index is shared with third, so an id must carry more than the index for the old one to be
  // told apart.
  EXPECT_FALSE(world.contains(doomed));

  std::vector<ColliderId> hits;
  world.setPose(second, at({0.2f, 0, 0}));
  world.overlapSphere({}, 0.1f, ~0u, hits);
  // Slot order would give first, third, second; creation order puts third last although it sits in
  // the older slot.
  EXPECT_EQ(hits, (std::vector<ColliderId>{first, second, third}));

  world.setPose(first, at({5, 0, 0}));
  world.setEnabled(third, false);
  // hits still holds three ids from the query above, so this also needs overlapSphere to replace
  // the contents and not append to them.
  world.overlapSphere({}, 0.1f, ~0u, hits);
  EXPECT_EQ(hits, (std::vector<ColliderId>{second}));
}

// Records events by the names given as user data.
class CollisionEvents : public ::testing::Test {
 protected:
  std::vector<std::string> stepAndRecord() {
    world->step();
    std::vector<std::string> out;
    for (const CollisionEvent& e : world->events()) out.push_back(describe(e));
    return out;
  }

  // kTypes is indexed by the value of the event type, so its order must match that enum. A side
  // without user data prints as "-", which is what a destroyed collider gives.
  static std::string describe(const CollisionEvent& e) {
    static const char* const kTypes[] = {"stay", "end", "enter", "tstay", "exit"};
    auto name = [](void* user) { return user ? *static_cast<std::string*>(user) : "-"; };
    return std::string(kTypes[static_cast<int>(e.type)]) + " " + name(e.userA) + " " + name(e.userB);
  }

  // Only the pointer is stored, so the string must still exist when events are described.
  ColliderId add(ColliderDef def, std::string* name, glm::vec3 position) {
    def.userData = name;
    return world->create(def, at(position));
  }

  using Steps = std::vector<std::vector<std::string>>;

  // Held in an optional so that a test looping over cases can call emplace() and start each with
  // an empty world.
  std::optional<CollisionWorld> world{std::in_place};
  std::string bodyName = "body";
  std::string targetName = "target";
  std::string otherName = "other";
};

TEST_F(CollisionEvents, ContactAndTriggerSequencesAsABodyPassesThrough) {
  struct Case {
    bool targetIsTrigger;
    Steps expected;
  };
  const Case cases[] = {
      {false, {{}, {"stay target body"}, {"stay target body"}, {"end target body"}, {}}},
      {true, {{}, {"enter target body", "tstay target body"}, {"tstay target body"}, {"exit target body"}, {}}},
  };
  // Half extent 1 plus radius 0.5 means contact while x is within 1.5 of the box: apart, touching,
  // touching, apart, apart. A solid pair has no enter event; a trigger pair gives enter and its
  // first stay in the same step.
  const float xs[] = {-3, -0.5f, 0.5f, 3, 4};
  for (const Case& c : cases) {
    world.emplace();
    add(with(kUnitBox, [&](auto& d) { d.isTrigger = c.targetIsTrigger; }), &targetName, {});
    const ColliderId body = add(with(kUnitSphere, [](auto& d) { d.hasBody = true; }), &bodyName, {xs[0], 0, 0});
    Steps got;
    for (float x : xs) {
      world->setPose(body, at({x, 0, 0}));
      got.push_back(stepAndRecord());
    }
    EXPECT_EQ(got, c.expected) << "trigger " << c.targetIsTrigger;
  }
}

TEST_F(CollisionEvents, PairsEndOnceWhenASideChangesMidContact) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below must not capture; what they need arrives as
    // arguments.
    void (*change)(CollisionWorld&, ColliderId body, ColliderId target);
    std::vector<std::string> afterChange;
  };
  const Case cases[] = {
      {"TargetDisabled",
       [](CollisionWorld& w, ColliderId, ColliderId t) { w.setEnabled(t, false); },
       {"exit target body"}},
      {"BodyDisabled",
       [](CollisionWorld& w, ColliderId b, ColliderId) { w.setEnabled(b, false); },
       {"exit target body"}},
      {"TargetDestroyed", [](CollisionWorld& w, ColliderId, ColliderId t) { w.destroy(t); }, {"exit - body"}},
      {"BodyMarkerRemoved",
       [](CollisionWorld& w, ColliderId b, ColliderId) { w.setHasBody(b, false); },
       {"exit target body"}},
      {"TargetLayerNoLongerCollides",
       [](CollisionWorld& w, ColliderId, ColliderId t) {
         // The rule alone does not part the pair, as the target is not on layer 5 until the next
         // call. The row after this moves to layer 6, whose rule is untouched, and the pair goes
         // on.
         w.setLayersCollide(0, 5, false);
         w.setLayer(t, 5);
       },
       {"exit target body"}},
      {"TargetLayerStillCollides",
       [](CollisionWorld& w, ColliderId, ColliderId t) { w.setLayer(t, 6); },
       {"tstay target body"}},
      {"TargetBecomesSolid",
       [](CollisionWorld& w, ColliderId, ColliderId t) { w.setTrigger(t, false); },
       {"exit target body", "stay target body"}},
  };
  for (const Case& c : cases) {
    world.emplace();
    const ColliderId target = add(with(kUnitBox, [](auto& d) { d.isTrigger = true; }), &targetName, {});
    const ColliderId body = add(with(kUnitSphere, [](auto& d) { d.hasBody = true; }), &bodyName, {0.5f, 0, 0});
    stepAndRecord();
    c.change(*world, body, target);
    EXPECT_EQ(stepAndRecord(), c.afterChange) << c.name;
    // A lone exit means the pair is over, so the following step must be silent. In the other rows
    // contact continues and that step must still report it. TargetBecomesSolid has two entries, an
    // exit and a stay, and so counts as continuing.
    const bool pairGone = c.afterChange.size() == 1 && c.afterChange[0].starts_with("exit");
    EXPECT_EQ(stepAndRecord().empty(), pairGone) << c.name;
  }
}

TEST_F(CollisionEvents, ReenablingStartsTheTriggerPairAgain) {
  const ColliderId target = add(with(kUnitBox, [](auto& d) { d.isTrigger = true; }), &targetName, {});
  add(with(kUnitSphere, [](auto& d) { d.hasBody = true; }), &bodyName, {0.5f, 0, 0});
  stepAndRecord();
  world->setEnabled(target, false);
  // This step closes the old pair, which lets the one after re-enabling begin with an enter.
  stepAndRecord();
  world->setEnabled(target, true);
  EXPECT_EQ(stepAndRecord(), (std::vector<std::string>{"enter target body", "tstay target body"}));
}

TEST_F(CollisionEvents, AReusedSlotEndsTheOldPairAndStartsANewOne) {
  const ColliderId target = add(kUnitBox, &targetName, {});
  add(with(kUnitSphere, [](auto& d) { d.hasBody = true; }), &bodyName, {0.5f, 0, 0});
  stepAndRecord();
  world->destroy(target);
  const ColliderId replacement = add(kUnitBox, &otherName, {});
  ASSERT_EQ(replacement.index, target.index);
  // No step ran between destroy and create, so a pair known by its slot alone would seem to
  // continue. The new pair names body first because the replacement was created after it.
  EXPECT_EQ(stepAndRecord(), (std::vector<std::string>{"end - body", "stay body other"}));
}

TEST_F(CollisionEvents, PairsNeedABodyAndTwoBodiesMakeOnePair) {
  add(kUnitBox, &targetName, {});
  add(kUnitSphere, &otherName, {0.5f, 0, 0});
  EXPECT_EQ(stepAndRecord(), std::vector<std::string>{});
  EXPECT_EQ(world->pairCount(), 0u);

  const ColliderDef bodySphere = with(kUnitSphere, [](auto& d) { d.hasBody = true; });
  add(bodySphere, &bodyName, {1.2f, 0, 0});
  // It is 0.94 from the first body, within the 1.0 two spheres reach, but 1.0 from the box and
  // 1.58 from the other sphere. That adds a single pair to the first body's two, hence 3.
  const ColliderId second = add(bodySphere, &bodyName, {2, 0, 0.5f});  // touches body only
  world->step();
  EXPECT_EQ(world->pairCount(), 3u);
  world->destroy(second);
  world->step();
  EXPECT_EQ(world->pairCount(), 2u);
}

TEST_F(CollisionEvents, EventsFollowCreationOrderOfThePairs) {
  add(kUnitBox, &targetName, {});
  const ColliderId body = add(with(kUnitSphere, [](auto& d) { d.hasBody = true; }), &bodyName, {5, 0, 0});
  add(kUnitSphere, &otherName, {0.8f, 0, 0});
  world->setPose(body, at({0.8f, 0.5f, 0}));
  // The target and the other sphere touch too, but neither has a body, so no event joins them.
  // Within a pair the older collider is named first.
  EXPECT_EQ(stepAndRecord(), (std::vector<std::string>{"stay target body", "stay body other"}));
}

}  // namespace
}  // namespace platform
