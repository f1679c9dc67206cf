// Collision world costs on a road-sized scene: 500 static boxes, 50 sphere queries, and a step
// with 50 moving bodies. Each of our paths sits beside the plain Bullet calls on the same scene.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <glm/gtc/quaternion.hpp>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "BenchMain.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/physics/CollisionWorld.h"
#include "platform/physics/KinematicBody.h"
#include "platform/physics/PhysicsSystem.h"

// Counts every heap allocation, ours and Bullet's, to show that a steady step makes none.
#include "AllocationCounter.h"

namespace {

void* countedMalloc(std::size_t size) {
  bench::countAllocation();
  return std::malloc(size);
}

void countedFree(void* p) { std::free(p); }

}  // namespace

namespace {

using platform::ColliderDef;
using platform::ColliderId;
using platform::CollisionWorld;
using platform::Pose;
using platform::Random;
using platform::ShapeType;

constexpr int kStaticColliders = 500;
constexpr int kQueries = 50;
constexpr int kBodies = 50;
// One cycle is 64 frames of 50 poses, 3200 in all, computed ahead so that the timed loops only
// look them up.
constexpr int kFrames = 64;
constexpr float kHalfWidth = 20.0f;
// Bits 0 to 2. The engine's queries and the plain Bullet one pass the same mask, so their
// hits/iter can be compared.
constexpr std::uint32_t kQueryMask = 0b0111;

struct Query {
  glm::vec3 center;
  float radius;
};

// Bullet keeps one allocator pair for the whole process, so constructing this changes it for every
// Bullet world, not just the scene that holds it. Both functions are set together because a block
// must be freed by the partner of the function that made it.
struct CountBulletAllocations {
  CountBulletAllocations() { btAlignedAllocSetCustom(countedMalloc, countedFree); }
};

struct Scene {
  CountBulletAllocations counting;  // first member: hooked before the world allocates
  CollisionWorld world;
  std::vector<Query> queries;
  std::vector<ColliderId> bodies;
  std::vector<Pose> frames;  // kFrames x kBodies poses, cycled

  Scene() {
    // A fixed seed gives the same scene on every run. An extra draw anywhere below shifts all the
    // later ones, and figures from before and after such a change no longer describe the same
    // scene.
    Random::seed(3);
    for (int i = 0; i < kStaticColliders; ++i) {
      ColliderDef def;
      def.shape.type = ShapeType::Box;
      def.shape.halfExtents = {Random::range(0.2f, 1.0f), Random::range(0.2f, 1.0f), Random::range(0.2f, 1.0f)};
      def.layer = Random::range(0, 4);
      def.isTrigger = Random::range(0, 4) == 0;
      world.create(def, randomPose());
    }
    for (int i = 0; i < kQueries; ++i) {
      queries.push_back({randomPoint(), Random::range(0.5f, 1.5f)});
    }
    ColliderDef runner;
    runner.shape.type = ShapeType::Sphere;
    runner.shape.radius = 0.3f;
    runner.hasBody = true;
    runner.layer = 4;
    std::vector<glm::vec3> start;
    for (int i = 0; i < kBodies; ++i) {
      start.push_back(randomPoint());
      // In {1, 0, 0, 0} the w part comes first, so this is the identity rotation.
      bodies.push_back(world.create(runner, {start.back(), {1, 0, 0, 0}, glm::vec3(1)}));
    }
    for (int f = 0; f < kFrames; ++f) {
      // The phase makes one full turn in kFrames, so the frame after the last is frame 0 again and
      // the cycle closes without a jump.
      const float phase = 6.2831853f * static_cast<float>(f) / kFrames;
      for (int i = 0; i < kBodies; ++i) {
        // Body 0 circles its start point at radius 1: offset (0, 0, 1) at frame 0, (1, 0, 0) at
        // frame 16, about 0.1 a frame. Adding i to the sine's angle gives the others different
        // paths, so they do not all move as one block.
        const glm::vec3 offset(std::sin(phase + static_cast<float>(i)), 0.0f, std::cos(phase));
        frames.push_back({start[static_cast<std::size_t>(i)] + offset, {1, 0, 0, 0}, glm::vec3(1)});
      }
    }
  }

  static glm::vec3 randomPoint() {
    // Braced lists are evaluated left to right, so x, y and z take their draws in a fixed order.
    // As arguments of an ordinary function call, the order would be up to the compiler.
    return {Random::range(-kHalfWidth, kHalfWidth), Random::range(0.0f, 2.0f), Random::range(-kHalfWidth, kHalfWidth)};
  }

  static Pose randomPose() {
    return {randomPoint(), glm::angleAxis(Random::range(0.0f, 6.283f), glm::vec3(0, 1, 0)), glm::vec3(1.0f)};
  }

  const Pose& pose(int frame, int body) const {
    // The operators group as ((frame % kFrames) * kBodies) + body: frame 70, body 3 gives 6 * 50 +
    // 3 = 303. Callers may count frames up without wrapping them, but a negative frame would index
    // outside the vector.
    return frames[static_cast<std::size_t>(frame % kFrames * kBodies + body)];
  }
};

// Built on the first call and shared by the benchmarks until the program ends, so body positions
// set by one are still there for the next. Call it before the timed loop, or the building is timed
// too.
Scene& scene() {
  static Scene s;
  return s;
}

// Plain Bullet query: contact points with distance <= 0 from contactTest.
struct TouchingObjects : btCollisionWorld::ContactResultCallback {
  // Borrowed from the caller and used without a null check, so it must be set before contactTest
  // runs.
  std::vector<const btCollisionObject*>* out = nullptr;
  const btCollisionObject* self = nullptr;
  bool includeTriggers = true;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // The tested object is left out first, since a body that is itself in the world would
    // otherwise meet its own proxy. The base class then applies the group and mask filter.
    return object != self && ContactResultCallback::needsCollision(proxy);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    // Bullet also reports points that are near but still apart; those have a positive distance.
    if (cp.getDistance() > 0) return 0;
    // The tested object can come as either side of the pair, so the hit is whichever side is not
    // self.
    const btCollisionObject* hit = a->getCollisionObject() == self ? b->getCollisionObject() : a->getCollisionObject();
    // One pair can yield several contact points, so an object already listed is not added again
    // and hits.size() counts objects.
    if (std::find(out->begin(), out->end(), hit) == out->end()) out->push_back(hit);
    return 0;
  }
};

// Take `before` after any warm-up, right ahead of the loop. The difference is divided by the
// iterations: 640 allocations over 64 iterations show as 10.
void reportAllocations(benchmark::State& state, long before) {
  state.counters["allocs/iter"] =
      benchmark::Counter(static_cast<double>(bench::gAllocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_OverlapSphere50(benchmark::State& state) {
  Scene& s = scene();
  std::vector<ColliderId> hits;
  hits.reserve(64);
  std::size_t found = 0;
  // An untimed query comes first, its result unused, so that buffers which grow on first use do so
  // before the count starts.
  s.world.overlapSphere({}, 1.0f, kQueryMask, hits);
  const long before = bench::gAllocations.load();
  for (auto _ : state) {
    for (const Query& q : s.queries) found += s.world.overlapSphere(q.center, q.radius, kQueryMask, hits);
    benchmark::DoNotOptimize(found);
  }
  reportAllocations(state, before);
  state.counters["hits/iter"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OverlapSphere50);

void BM_OverlapSphere50_BulletContactTest(benchmark::State& state) {
  Scene& s = scene();
  btSphereShape shape(1.0f);
  // The probe is never added to the world; contactTest takes it as it stands. It keeps a pointer
  // to the shape, which is declared first and so outlives it.
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  std::vector<const btCollisionObject*> hits;
  std::size_t found = 0;
  btCollisionWorld& world = s.world.bulletWorld();
  for (auto _ : state) {
    for (const Query& q : s.queries) {
      hits.clear();
      // One shape is resized for each query, so the timing holds no shape construction.
      shape.setUnscaledRadius(q.radius);
      probe.getWorldTransform().setOrigin({q.center.x, q.center.y, q.center.z});
      TouchingObjects callback;
      callback.out = &hits;
      callback.self = &probe;
      callback.m_collisionFilterMask = static_cast<int>(kQueryMask);
      world.contactTest(&probe, callback);
      found += hits.size();
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["hits/iter"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OverlapSphere50_BulletContactTest);

// Out of line and named so that an instruction count can cover exactly one step:
// valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measured*'
[[gnu::noinline]] std::size_t measuredCollisionStep(Scene& s, int frame) {
  for (int i = 0; i < kBodies; ++i) s.world.setPose(s.bodies[i], s.pose(frame, i));
  s.world.step();
  return s.world.events().size();
}

void BM_Step50Bodies(benchmark::State& state) {
  Scene& s = scene();
  int frame = 0;
  // One whole cycle is played untimed, so every pose has been visited once and storage has had its
  // chance to grow. The timed loop goes on at frame 64, which is pose 0 again, so the motion
  // continues smoothly.
  for (; frame < kFrames; ++frame) measuredCollisionStep(s, frame);
  std::size_t events = 0;
  const long before = bench::gAllocations.load();
  for (auto _ : state) events += measuredCollisionStep(s, frame++);
  reportAllocations(state, before);
  state.counters["events/iter"] = benchmark::Counter(static_cast<double>(events), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Step50Bodies);

// Plain Bullet: refresh each moved body with updateSingleAabb, then contactTest per body for
// its touching pairs (no diffing).
void BM_Step50Bodies_BulletNaive(benchmark::State& state) {
  Scene& s = scene();
  btCollisionWorld& world = s.world.bulletWorld();
  std::vector<btCollisionObject*> bodies;
  for (ColliderId id : s.bodies) bodies.push_back(&s.world.bulletObject(id));
  std::vector<const btCollisionObject*> hits;
  std::size_t found = 0;
  int frame = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBodies; ++i) {
      const glm::vec3 p = s.pose(frame, i).position;
      bodies[i]->getWorldTransform().setOrigin({p.x, p.y, p.z});
      world.updateSingleAabb(bodies[i]);
    }
    // A second loop, because the tests must see all bodies in this frame's places. In a single
    // loop, body 0 would be tested against the other bodies' positions from the frame before.
    for (int i = 0; i < kBodies; ++i) {
      hits.clear();
      TouchingObjects callback;
      callback.out = &hits;
      callback.self = bodies[i];
      world.contactTest(bodies[i], callback);
      // Each body is tested by itself, so two bodies that touch, where the filter admits both, add
      // 2 here, one from each side.
      found += hits.size();
    }
    ++frame;
    benchmark::DoNotOptimize(found);
  }
  state.counters["pairs/iter"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Step50Bodies_BulletNaive);

// The same scene as components: transforms and fields pushed from objects, hooks called.
struct ObjectScene {
  platform::World world;
  // Initialized from world, so it must stay declared after it.
  platform::PhysicsSystem& physics = platform::PhysicsSystem::in(world);
  std::vector<platform::GameObject*> runners;

  ObjectScene() {
    // The first call to scene() seeds and draws from the same generator. Fetching the scene before
    // reseeding gives the same boxes whether or not it was already built.
    const Scene& s = scene();
    Random::seed(3);
    for (int i = 0; i < kStaticColliders; ++i) {
      const Pose pose = Scene::randomPose();
      platform::GameObject* o = world.createObject("Box");
      o->setLocalPosition(pose.position);
      o->setLocalRotation(pose.rotation);
      // Boxes take layers 0 to 3 in turn, 125 each, which leaves layer 4 to the runners.
      o->setLayer(i % 4);
      o->addComponent<platform::BoxCollider>()->setSize(
          {Random::range(0.4f, 2.0f), Random::range(0.4f, 2.0f), Random::range(0.4f, 2.0f)});
    }
    for (int i = 0; i < kBodies; ++i) {
      platform::GameObject* o = world.createObject("Runner");
      o->setLayer(4);
      o->addComponent<platform::KinematicBody>();
      o->addComponent<platform::SphereCollider>()->setRadius(0.3f);
      o->setLocalPosition(s.pose(0, i).position);
      runners.push_back(o);
    }
  }
};

[[gnu::noinline]] void measuredWorldStep(ObjectScene& objects, int frame) {
  const Scene& s = scene();
  for (int i = 0; i < kBodies; ++i) objects.runners[i]->setLocalPosition(s.pose(frame, i).position);
  // The frame lasts exactly one fixed step, which is what gives each frame one physics step. With
  // a shorter time, some frames would have none and the figure would mix two kinds of frame.
  objects.world.step(objects.world.time().fixedDeltaTime);
}

// One frame of the world with one fixed step: the moved runners' transforms pushed, pairs
// stepped, contact hooks called.
void BM_PhysicsSystemStep50Bodies(benchmark::State& state) {
  // The library may call this function several times while it settles on an iteration count. Each
  // call builds its own world, so each also needs the warm-up cycle below.
  ObjectScene objects;
  int frame = 0;
  for (; frame < kFrames; ++frame) measuredWorldStep(objects, frame);
  const long before = bench::gAllocations.load();
  for (auto _ : state) measuredWorldStep(objects, frame++);
  reportAllocations(state, before);
}
BENCHMARK(BM_PhysicsSystemStep50Bodies);

void BM_PhysicsSystemOverlapSphere50(benchmark::State& state) {
  const Scene& s = scene();
  ObjectScene objects;
  std::vector<platform::Collider*> hits;
  hits.reserve(64);
  std::size_t found = 0;
  // As in BM_OverlapSphere50, one uncounted query runs before the allocation count is read.
  objects.physics.overlapSphere(glm::vec3(0), 1.0f, kQueryMask, hits);
  const long before = bench::gAllocations.load();
  for (auto _ : state) {
    for (const Query& q : s.queries) {
      found += objects.physics.overlapSphere(q.center, q.radius, kQueryMask, hits);
    }
    benchmark::DoNotOptimize(found);
  }
  reportAllocations(state, before);
}
BENCHMARK(BM_PhysicsSystemOverlapSphere50);

}  // namespace

CROWDRUN_BENCHMARK_MAIN()
