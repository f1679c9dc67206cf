/*
 * Checks PhysicsSystem as game code meets it: through a World, game objects, collider components
 * and scene files. Queries are compared by object name or by collider, including those that go
 * through a shared QueryArea. For events, Probe components write each hook they receive into the
 * scene's log, and stepPhysics() clears that log, advances the world and returns what the step
 * produced. The last part loads colliders from JSON and checks both the error messages and the
 * colliders that result.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/core/World.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/KinematicBody.h"
#include "platform/physics/PhysicsSystem.h"
#include "support/Harness.h"

namespace platform {
namespace {

using Log = std::vector<std::string>;

// Records every physics hook as "<label> <hook> <other object>" and checks what it was told.
class Probe : public Component {
 public:
  Probe(Log* log, std::string label) : log_(log), label_(std::move(label)) {}
  void onContactStay(const Collision& c) override { record("stay", c); }
  void onContactEnd(const Collision& c) override { record("end", c); }
  void onTriggerEnter(const Collision& c) override { record("enter", c); }
  void onTriggerStay(const Collision& c) override { record("tstay", c); }
  void onTriggerExit(const Collision& c) override { record("exit", c); }

 private:
  // The two checks hold for every hook: a probe is told of a collider on its own object, and the
  // other object and its collider are either both given or both null. Both are null once the other
  // side has been destroyed, which is logged as "-".
  void record(const char* hook, const Collision& c) {
    EXPECT_EQ(&c.collider->gameObject(), &gameObject());
    EXPECT_EQ(c.other == nullptr, c.otherCollider == nullptr);
    if (c.otherCollider) {
      EXPECT_EQ(&c.otherCollider->gameObject(), c.other);
    }
    log_->push_back(label_ + " " + hook + " " + (c.other ? c.other->name() : "-"));
  }
  // Borrowed from the scene; all probes of a scene append to the same log, so it also shows the
  // order in which objects were told.
  Log* log_;
  std::string label_;
};

struct PhysicsScene {
  GameObject* object(const std::string& name, Vec3 position, GameObject* parent = nullptr) {
    GameObject* o = world.createObject(name, parent);
    o->setLocalPosition(position);
    return o;
  }

  template <class C>
  C* add(GameObject* o, std::function<void(C&)> setup = {}) {
    C* c = o->addComponent<C>();
    // Runs after the component is attached, so the setters act on a collider that already belongs
    // to an object.
    if (setup) setup(*c);
    return c;
  }

  Log stepPhysics() {
    // Clearing first means that the result covers this step alone. Events of an earlier step are
    // lost unless its return value was kept.
    log.clear();
    world.step(world.time().fixedDeltaTime);
    return log;
  }

  std::vector<std::string> query(Vec3 center, float radius, std::uint32_t mask = ~0u, bool includeTriggers = true) {
    std::vector<Collider*> hits;
    physics.overlapSphere(center, radius, mask, hits, includeTriggers);
    std::vector<std::string> names;
    for (Collider* c : hits) names.push_back(c->gameObject().name());
    return names;
  }

  World world;
  // Obtained from world, so it has to be declared after it: members are initialised in the order
  // of declaration.
  PhysicsSystem& physics = PhysicsSystem::in(world);
  Log log;
};

struct QueryCase {
  const char* name;
  Vec3 center;
  float radius;
  std::uint32_t mask;
  bool includeTriggers;
  std::vector<std::string> expected;
};

class ColliderQueries : public ::testing::TestWithParam<QueryCase>, protected PhysicsScene {
 protected:
  // One scene holding every case, each far from the others along x.
  void SetUp() override {
    // The layer is set on the object, not on the collider, which has to follow it.
    add<BoxCollider>(object("Box", {0, 0, 0}), [](auto& c) { c.setSize(Vec3(2)); })->gameObject().setLayer(1);
    GameObject* rotated = object("Rotated", {10, 0, 0});
    // A quarter turn about y swings the 4-long side from x to z, so the box reaches 2 along z and
    // only 0.5 along x.
    rotated->setLocalRotation(glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)));
    add<BoxCollider>(rotated, [](auto& c) { c.setSize({4, 1, 1}); });
    add<SphereCollider>(object("Ball", {20, 0, 0}), [](auto& c) { c.setCenter({0, 1, 0}); });
    add<CapsuleCollider>(object("Pill", {30, 0, 0}), [](auto& c) { c.setHeight(3); });
    add<SphereCollider>(object("Trigger", {40, 0, 0}), [](auto& c) { c.setIsTrigger(true); });
    add<SphereCollider>(object("Disabled", {50, 0, 0}))->setEnabled(false);
    add<SphereCollider>(object("Sleeping", {60, 0, 0}));
    // The collider itself stays enabled here; it is the inactive object that must hide it.
    world.find("Sleeping")->setActive(false);
    GameObject* scaler = object("Scaler", {70, 0, 0});
    scaler->setLocalScale(Vec3(3));
    // The parent's scale moves the centre to 70 + 3 * 1 = 73. The query at 74.4 with radius 0.1
    // then needs a world radius of 1.3, so the radius has to be scaled as well.
    add<SphereCollider>(object("Scaled", {1, 0, 0}, scaler));
  }
};

TEST_P(ColliderQueries, FindTheCollidersTouchingTheSphere) {
  const QueryCase& c = GetParam();
  EXPECT_EQ(query(c.center, c.radius, c.mask, c.includeTriggers), c.expected);
}

// Sizes are full extents: a size of 2 reaches 1 from the centre, so a query of radius 0.1 hits
// from 1.05 and misses from 1.15. The last row spans x -1 to 11, which takes in Box and Rotated
// but stops well short of Ball at 20.
const QueryCase kQueryCases[] = {
    {"BoxSizeIsFullExtent", {1.05f, 0, 0}, 0.1f, ~0u, true, {"Box"}},
    {"BoxBeyondItsSize", {1.15f, 0, 0}, 0.1f, ~0u, true, {}},
    {"ObjectLayerInMask", {1.05f, 0, 0}, 0.1f, 1u << 1, true, {"Box"}},
    {"ObjectLayerOutOfMask", {1.05f, 0, 0}, 0.1f, ~(1u << 1), true, {}},
    {"RotatedBoxAlongZ", {10, 0, 1.9f}, 0.1f, ~0u, true, {"Rotated"}},
    {"RotatedBoxNotAlongX", {11.9f, 0, 0}, 0.1f, ~0u, true, {}},
    {"SphereCentreIsOffset", {20, 1.55f, 0}, 0.1f, ~0u, true, {"Ball"}},
    {"SphereNotAtItsObject", {20, -0.45f, 0}, 0.1f, ~0u, true, {}},
    {"CapsuleCapAlongY", {30, 1.55f, 0}, 0.1f, ~0u, true, {"Pill"}},
    {"TriggerIncluded", {40, 0, 0}, 0.1f, ~0u, true, {"Trigger"}},
    {"TriggerExcluded", {40, 0, 0}, 0.1f, ~0u, false, {}},
    {"DisabledCollider", {50, 0, 0}, 0.1f, ~0u, true, {}},
    {"InactiveObject", {60, 0, 0}, 0.1f, ~0u, true, {}},
    {"ParentScaleAndOffset", {74.4f, 0, 0}, 0.1f, ~0u, true, {"Scaled"}},
    {"SeveralInCreationOrder", {5, 0, 0}, 6.0f, ~0u, true, {"Box", "Rotated"}},
};

// The same table through one shared area, which the first offset fills and the others reuse.
TEST_P(ColliderQueries, AnswerTheSameThroughAQueryArea) {
  const QueryCase& c = GetParam();
  PhysicsSystem::QueryArea area;
  for (const Vec3 offset : {Vec3(0.0f), Vec3(0.6f, 0.0f, -0.4f), Vec3(0.0f, 0.9f, 0.0f)}) {
    std::vector<Collider*> hits;
    // The area's sphere comes first, then the query's own. The largest offset is 0.9 and the area
    // is 1.5 wider than the query, so the query lies wholly inside for each offset and the answer
    // must not depend on where the area is centred.
    physics.overlapSphere(area, c.center + offset, c.radius + 1.5f, c.center, c.radius, c.mask, hits, c.includeTriggers);
    std::vector<std::string> names;
    for (Collider* hit : hits) names.push_back(hit->gameObject().name());
    EXPECT_EQ(names, c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ColliderQueries, ::testing::ValuesIn(kQueryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Moves, layers, activation and collider fields are all seen by the next query at once.
TEST(PhysicsQueries, QueriesSeeChangesMadeSinceTheLastStep) {
  PhysicsScene s;
  GameObject* ball = s.object("Ball", {0, 0, 0});
  auto* sphere = ball->addComponent<SphereCollider>();
  GameObject* late = s.object("Late", {0, 0, 0});
  auto* lateSphere = late->addComponent<SphereCollider>();
  // Late sits at the same place as Ball, so being disabled is all that keeps it out of the first
  // result.
  lateSphere->setEnabled(false);
  EXPECT_EQ(s.query({0, 0, 0}, 0.1f), (Log{"Ball"}));

  ball->setPosition({5, 0, 0});
  lateSphere->setEnabled(true);
  EXPECT_EQ(s.query({5, 0, 0}, 0.1f), (Log{"Ball"}));
  // No step has run since the move: the old position must be free of Ball at once, and Late must
  // appear by being enabled alone.
  EXPECT_EQ(s.query({0, 0, 0}, 0.1f), (Log{"Late"}));

  ball->setLayer(4);
  EXPECT_EQ(s.query({5, 0, 0}, 0.1f, 1u << 4), (Log{"Ball"}));
  sphere->setRadius(2.0f);
  // Ball is at x 5 with radius 2 and so ends at 7; the query reaches back to 6.95.
  EXPECT_EQ(s.query({7.05f, 0, 0}, 0.1f, 1u << 4), (Log{"Ball"}));
  // Switched off and on again with no step between, the collider must be found once, neither lost
  // nor doubled.
  late->setActive(false);
  late->setActive(true);
  EXPECT_EQ(s.query({0, 0, 0}, 0.1f), (Log{"Late"}));

  // A change made while out of the world arrives with its return.
  sphere->setEnabled(false);
  sphere->setRadius(0.5f);
  ball->setPosition({20, 0, 0});
  sphere->setEnabled(true);
  // Ball's old place and radius would still reach this query, so an empty result shows that
  // neither came back with it. At x 20 the new radius ends at 20.5, and the next query reaches
  // back to 20.35.
  EXPECT_EQ(s.query({7.05f, 0, 0}, 0.1f, 1u << 4), Log{});
  EXPECT_EQ(s.query({20.45f, 0, 0}, 0.1f, 1u << 4), (Log{"Ball"}));
}

// A crowd's small queries through one kept area answer as each alone would, on a grid of
// placements, while colliders on its layers move, change, come and go, and for queries that do
// not fit the area.
TEST(PhysicsQueries, AQueryAreaAnswersAsSingleQueriesWhileThingsChange) {
  PhysicsScene s;
  GameObject* ball = s.object("Ball", {0, 0, 0});
  auto* sphere = ball->addComponent<SphereCollider>();
  GameObject* box = s.object("Box", {2, 0, 1});
  box->setLayer(3);
  auto* boxCollider = s.add<BoxCollider>(box, [](auto& c) { c.setSize({1, 2, 0.5f}); });
  GameObject* gate = s.object("Gate", {-2, 0, -1});
  s.add<BoxCollider>(gate, [](auto& c) { c.setIsTrigger(true); });
  GameObject* pill = s.object("Pill", {0, 0, 3});
  pill->setLocalRotation(glm::angleAxis(glm::radians(60.0f), Vec3(0, 0, 1)));
  s.add<CapsuleCollider>(pill, [](auto& c) { c.setRadius(0.3f); });
  GameObject* far = s.object("Far", {40, 0, 0});
  s.add<SphereCollider>(far);

  // Kept through all the changes below, so an answer left over from before a change shows up as a
  // difference from the single query.
  PhysicsSystem::QueryArea area;
  int compared = 0;
  auto compareGrid = [&](const char* when, std::uint32_t mask, bool triggers) {
    SCOPED_TRACE(when);
    // 25 by 25 placements, with steps of 0.25 that a float holds exactly. The farthest lies about
    // 4.25 from the area's centre, so each query fits inside the radius of 6.
    for (float x = -3.0f; x <= 3.0f; x += 0.25f) {
      for (float z = -2.0f; z <= 4.0f; z += 0.25f) {
        const Vec3 at{x, 0.1f * x, z};
        std::vector<Collider*> shared, alone;
        s.physics.overlapSphere(area, {0, 0, 1}, 6.0f, at, 0.1f, mask, shared, triggers);
        s.physics.overlapSphere(at, 0.1f, mask, alone, triggers);
        // Compares pointers and their order, not just which colliders were found. A failure leaves
        // only this lambda, and the test goes on to the next change.
        ASSERT_EQ(shared, alone) << "at " << x << ", " << z;
        // Two empty lists agree trivially, so only placements that found something are counted;
        // the check at the end makes sure there were enough of them.
        compared += alone.empty() ? 0 : 1;
      }
    }
  };
  compareGrid("as made", ~0u, true);
  compareGrid("without triggers", ~0u, false);
  compareGrid("one layer", 1u << 3, true);
  ball->setPosition({1, 0, 2});
  compareGrid("a collider moved", ~0u, true);
  sphere->setRadius(1.2f);
  boxCollider->setSize({2, 2, 2});
  compareGrid("colliders resized", ~0u, true);
  box->setLayer(0);
  // Box was the only object on layer 3, so both ways must now find nothing there.
  compareGrid("a collider changed layers", 1u << 3, true);
  gate->setActive(false);
  compareGrid("a trigger switched off", ~0u, true);
  gate->setActive(true);
  sphere->setIsTrigger(true);
  compareGrid("a collider became a trigger", ~0u, false);
  GameObject* late = s.object("Late", {-1, 0, 0});
  s.add<SphereCollider>(late);
  compareGrid("a collider made", ~0u, true);
  s.world.destroy(pill);
  // Destruction takes effect at the end of a frame, so a step is needed before the collider is
  // really gone.
  s.stepPhysics();
  compareGrid("a collider destroyed", ~0u, true);
  EXPECT_GT(compared, 40);

  // Outside the area it names: answered alone, and the kept area is not needed for it.
  std::vector<Collider*> hits;
  // x 40 is far outside the area's radius of 6, so the answer cannot come from what the area
  // holds.
  s.physics.overlapSphere(area, {0, 0, 1}, 6.0f, {40, 0, 0}, 0.1f, ~0u, hits);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(&hits[0]->gameObject(), far);
}

// A runner with two probes passes through a trigger gate and then into a solid wall.
struct RunnerScene : PhysicsScene {
  // The order of creation matters: gate and wall are made before the runner, and the expected logs
  // name their hooks first. Only the runner has a body, and without it there would be no pairs at
  // all.
  RunnerScene() {
    gate = object("Gate", {0, 0, 0});
    gateCollider = add<BoxCollider>(gate, [](auto& c) {
      c.setSize(Vec3(2));
      c.setIsTrigger(true);
    });
    gate->addComponent<Probe>(&log, "gate");
    wall = object("Wall", {0, 0, 10});
    add<BoxCollider>(wall, [](auto& c) { c.setSize(Vec3(2)); });
    wall->addComponent<Probe>(&log, "wall");
    runner = object("Runner", {0, 0, -5});
    body = runner->addComponent<KinematicBody>();
    add<SphereCollider>(runner);
    runner->addComponent<Probe>(&log, "r1");
    // Two probes on one object show that each component is told, in the order they were added.
    runner->addComponent<Probe>(&log, "r2");
  }

  GameObject* gate = nullptr;
  BoxCollider* gateCollider = nullptr;
  GameObject* wall = nullptr;
  GameObject* runner = nullptr;
  KinematicBody* body = nullptr;
};

TEST(PhysicsSystemEvents, EnterOnceStayEachStepExitOnceOnBothObjects) {
  RunnerScene s;
  // The gate reaches 1 and the runner 0.5, so they touch within 1.5: -1.4 enters and 1.6 has left.
  // The wall at 10 is touched between 8.5 and 11.5, so 9 and 9.2 stay and 12 ends. The wall is
  // solid and so gives no enter.
  const float zs[] = {-5, -1.4f, 0, 1.6f, 5, 9, 9.2f, 12};
  const std::vector<Log> expected = {
      {},
      {"gate enter Runner", "r1 enter Gate", "r2 enter Gate", "gate tstay Runner", "r1 tstay Gate", "r2 tstay Gate"},
      {"gate tstay Runner", "r1 tstay Gate", "r2 tstay Gate"},
      {"gate exit Runner", "r1 exit Gate", "r2 exit Gate"},
      {},
      {"wall stay Runner", "r1 stay Wall", "r2 stay Wall"},
      {"wall stay Runner", "r1 stay Wall", "r2 stay Wall"},
      {"wall end Runner", "r1 end Wall", "r2 end Wall"},
  };
  std::vector<Log> got;
  for (float z : zs) {
    s.runner->setPosition({0, 0, z});
    got.push_back(s.stepPhysics());
  }
  EXPECT_EQ(got, expected);
}

TEST(PhysicsSystemEvents, APairEndsOnceWhenItsSideGoesAwayMidContact) {
  struct Case {
    const char* name;
    std::function<void(RunnerScene&)> change;
    std::vector<Log> next;  // the two steps after the change
  };
  const Log stays = {"gate tstay Runner", "r1 tstay Gate", "r2 tstay Gate"};
  const Log bothExit = {"gate exit Runner", "r1 exit Gate", "r2 exit Gate"};
  // When the runner is inactive only the gate is told, as the runner's probes no longer receive
  // hooks. A destroyed runner still exists during the first step, which therefore reports an
  // ordinary stay; the exit follows one step later, with no other object to name.
  const Case cases[] = {
      {"GateColliderDisabled", [](RunnerScene& s) { s.gateCollider->setEnabled(false); }, {bothExit, {}}},
      {"RunnerDeactivated", [](RunnerScene& s) { s.runner->setActive(false); }, {{"gate exit Runner"}, {}}},
      {"RunnerDestroyedAtFrameEnd", [](RunnerScene& s) { s.world.destroy(s.runner); }, {stays, {"gate exit -"}}},
      {"RunnerLosesItsBody", [](RunnerScene& s) { s.body->setEnabled(false); }, {bothExit, {}}},
      {"GateMovesToALayerThatDoesNotCollide",
       [](RunnerScene& s) {
         s.physics.setLayersCollide(0, 5, false);
         s.gate->setLayer(5);
       },
       {bothExit, {}}},
      {"GateMovesToALayerThatCollides", [](RunnerScene& s) { s.gate->setLayer(6); }, {stays, stays}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunnerScene scene;
    scene.runner->setPosition({0, 0, 0});
    // Begins the contact, so that the change falls in the middle of it. The hooks of this step are
    // not checked.
    scene.stepPhysics();
    c.change(scene);
    std::vector<Log> got;
    got.push_back(scene.stepPhysics());
    // A second step after the change shows that the end is reported once and not repeated.
    got.push_back(scene.stepPhysics());
    EXPECT_EQ(got, c.next);
  }
}

TEST(PhysicsSystemEvents, PairsNeedABodyOnTheObjectOrAnAncestor) {
  PhysicsScene s;
  Log& log = s.log;
  GameObject* crate = s.object("Crate", {0, 0, 0});
  crate->addComponent<BoxCollider>();
  crate->addComponent<Probe>(&log, "crate");
  GameObject* squad = s.object("Squad", {0, 0, 0});
  GameObject* member = s.object("Member", {0.5f, 0, 0}, squad);
  member->addComponent<SphereCollider>()->setIsTrigger(true);
  member->addComponent<Probe>(&log, "member");

  EXPECT_EQ(s.stepPhysics(), Log{});
  // Member has a collider but no body; giving one to its parent is enough to make the pair, with
  // Member and not Squad named as the other object.
  squad->addComponent<KinematicBody>();
  EXPECT_EQ(s.stepPhysics(),
            (Log{"crate enter Member", "member enter Crate", "crate tstay Member", "member tstay Crate"}));
}

// Nothing moves here: each change reaches the pairs through the collider's own setters.
TEST(PhysicsSystemEvents, FieldChangesOfStillCollidersReachTheNextStep) {
  RunnerScene s;
  s.runner->setPosition({0, 0, 3});
  EXPECT_EQ(s.stepPhysics(), Log{});
  // The runner stands at z 3 and starts at 2.5. The gate reached 1 before and now reaches 3, so
  // they overlap without either having moved.
  s.gateCollider->setSize({2, 2, 6});
  EXPECT_EQ(s.stepPhysics(), (Log{"gate enter Runner", "r1 enter Gate", "r2 enter Gate", "gate tstay Runner",
                                  "r1 tstay Gate", "r2 tstay Gate"}));
  // A pair cannot change its kind: the trigger pair exits and a solid one starts, both in the same
  // step.
  s.gateCollider->setIsTrigger(false);
  EXPECT_EQ(s.stepPhysics(), (Log{"gate exit Runner", "r1 exit Gate", "r2 exit Gate", "gate stay Runner",
                                  "r1 stay Gate", "r2 stay Gate"}));
  // The centre offset takes the gate's collider to z -13 up to -7, away from the runner, while its
  // object stays put. The pair is solid by now, hence end and not exit.
  s.gateCollider->setCenter({0, 0, -10});
  EXPECT_EQ(s.stepPhysics(), (Log{"gate end Runner", "r1 end Gate", "r2 end Gate"}));
}

// Scene files: collider fields load by name and bad dimensions fail the load.
class ColliderLoading : public ::testing::Test {
 protected:
  // Builds a scene with one object, "Thing" on layer "Door", and returns the loader's error, empty
  // on success. The argument is pasted into the component list, so it may hold several components
  // separated by commas.
  std::string load(const std::string& component) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("crowdrun_physics_" + std::to_string(::getpid()) + ".json");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is read.
    std::ofstream(file) << R"({"objects": [{"name": "Thing", "layer": "Door", "components": [)" << component << "]}]}";
    const std::string err = harness.content.buildSceneFile(harness.world, file);
    std::filesystem::remove(file);
    return err;
  }

  platform::testing::Harness harness;
};

TEST_F(ColliderLoading, ChecksRejectNegativeDimensions) {
  struct Case {
    const char* component;
    const char* error;  // "" when the load succeeds
  };
  const Case cases[] = {
      {R"({"type": "SphereCollider", "radius": -0.5})", "SphereCollider: radius must not be negative"},
      {R"({"type": "BoxCollider", "size": [1, -1, 1]})", "BoxCollider: size must not be negative"},
      {R"({"type": "CapsuleCollider", "height": -2})", "CapsuleCollider: height must not be negative"},
      {R"({"type": "CapsuleCollider", "radius": -1})", "CapsuleCollider: radius must not be negative"},
      {R"({"type": "SphereCollider", "radius": 0})", ""},
  };
  for (const Case& c : cases) {
    const std::string err = load(c.component);
    if (*c.error) {
      EXPECT_NE(err.find(c.error), std::string::npos) << c.component << " gave: " << err;
      // The message must also name the object, so that the faulty entry can be found in a scene
      // file.
      EXPECT_NE(err.find("Thing"), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "") << c.component;
    }
  }
}

TEST_F(ColliderLoading, LoadedCollidersAreQueryableOnTheirLayer) {
  ASSERT_EQ(load(R"({"type": "BoxCollider", "size": [2, 2, 2], "center": [0, 1, 0]},
                   {"type": "SphereCollider", "radius": 0.5, "isTrigger": true},
                   {"type": "KinematicBody"})"),
            "");
  const int door = harness.content.layerIndex("Door");
  std::vector<Collider*> hits;
  // The box is 2 high and centred at y 1, so it spans 0 to 2 and this query reaches down to 1.95.
  // The sphere ends at 0.5 and stays out of it.
  PhysicsSystem::in(harness.world).overlapSphere({0, 2.05f, 0}, 0.1f, 1u << door, hits);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NE(dynamic_cast<BoxCollider*>(hits[0]), nullptr);
  // The query sits inside the trigger sphere and on the box's lower face. With triggers left out
  // only the box may remain.
  PhysicsSystem::in(harness.world).overlapSphere({0, 0, 0}, 0.1f, 1u << door, hits, false);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NE(dynamic_cast<BoxCollider*>(hits[0]), nullptr);
  // The complement of the door bit: on any other layer the same place must be empty, and the
  // earlier hit must be gone from hits.
  PhysicsSystem::in(harness.world).overlapSphere({0, 2.05f, 0}, 0.1f, ~(1u << door), hits);
  EXPECT_TRUE(hits.empty());
}

}  // namespace
}  // namespace platform
