/*
 * Pins down when component hooks run, when destruction takes effect, what lookups see and how
 * transforms follow their ancestors. A probe component appends its hooks to one global list, and
 * tests clear that list between phases so that an expected list covers just the calls since the
 * last clear. Some hooks run inside addComponent or setActive, others wait for World::step.
 */
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include "platform/core/World.h"

namespace platform {
namespace {

std::vector<std::string> gHooks;

// Records every hook it receives, named after its object.
class Probe : public Component {
 public:
  void onCreated() override { record("created"); }
  void onStart() override { record("start"); }
  void onUpdate() override { record("update"); }
  void onFixedUpdate() override { record("fixed"); }
  void onEnable() override { record("enable"); }
  void onDisable() override { record("disable"); }
  void onDestroyed() override { record("destroyed"); }

 private:
  void record(const char* hook) { gHooks.push_back(gameObject().name() + ":" + hook); }
};

// The world is a member, so it is torn down after the test body; entries its probes add then are
// wiped by the next SetUp.
class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override { gHooks.clear(); }
  World world;
};

TEST_F(Lifecycle, HooksRunInTheDocumentedOrder) {
  GameObject* a = world.createObject("a");
  a->addComponent<Probe>();
  EXPECT_EQ(gHooks, (std::vector<std::string>{"a:created", "a:enable"}));
  gHooks.clear();
  world.step(1.0f / 50.0f);  // exactly one physics step
  EXPECT_EQ(gHooks, (std::vector<std::string>{"a:start", "a:update"}));
  gHooks.clear();
  world.step(1.0f / 50.0f);
  // The fixed hook shows up in the second frame, ahead of update; the first frame had none because
  // the component had not started yet.
  EXPECT_EQ(gHooks, (std::vector<std::string>{"a:fixed", "a:update"}));
}

TEST_F(Lifecycle, CreatedRunsOnFirstActivationOnly) {
  GameObject* a = world.createObject("a");
  a->setActive(false);
  a->addComponent<Probe>();
  EXPECT_TRUE(gHooks.empty());
  a->setActive(true);
  a->setActive(false);
  a->setActive(true);
  EXPECT_EQ(gHooks, (std::vector<std::string>{"a:created", "a:enable", "a:disable", "a:enable"}));
}

TEST_F(Lifecycle, DeactivatingAParentDisablesChildrenFirst) {
  GameObject* parent = world.createObject("p");
  GameObject* child = world.createObject("c", parent);
  parent->addComponent<Probe>();
  child->addComponent<Probe>();
  gHooks.clear();
  parent->setActive(false);
  EXPECT_EQ(gHooks, (std::vector<std::string>{"c:disable", "p:disable"}));
  // The child's own flag stays set; it is inactive through its parent alone.
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
}

TEST_F(Lifecycle, DisabledComponentsGetNoPerFrameHooks) {
  GameObject* a = world.createObject("a");
  auto* probe = a->addComponent<Probe>();
  // Disabled before the first step, so its start is held back until it is enabled, not lost.
  probe->setEnabled(false);
  gHooks.clear();
  world.step(1.0f / 60.0f);
  EXPECT_TRUE(gHooks.empty());
  probe->setEnabled(true);
  world.step(1.0f / 60.0f);
  EXPECT_EQ(gHooks, (std::vector<std::string>{"a:enable", "a:start", "a:update"}));
}

TEST_F(Lifecycle, DestroyHappensAtEndOfFrameWithTheSubtree) {
  GameObject* parent = world.createObject("p");
  GameObject* child = world.createObject("c", parent);
  parent->addComponent<Probe>();
  child->addComponent<Probe>();
  // The handle is taken before destruction because the child pointer dangles afterwards.
  const ObjectHandle childHandle = child->handle();
  world.step(1.0f / 60.0f);
  gHooks.clear();
  world.destroy(parent);
  EXPECT_TRUE(isAlive(childHandle));
  world.step(1.0f / 60.0f);
  EXPECT_FALSE(isAlive(childHandle));
  EXPECT_EQ(world.objectCount(), 0u);
  // Still updated in the frame it was destroyed in, then torn down children first.
  EXPECT_EQ(gHooks, (std::vector<std::string>{"p:fixed", "c:fixed", "p:update", "c:update", "c:disable", "c:destroyed",
                                              "p:disable", "p:destroyed"}));
}

TEST_F(Lifecycle, DelayedDestroyWaitsForGameTime) {
  GameObject* a = world.createObject("a");
  Ref<GameObject> ref(a);
  world.destroy(a, 0.5f);
  // At 60 frames a second the 0.5 s delay is 30 frames: 29 steps reach about 0.483 s, still short.
  // Two further steps reach 0.517 s, which leaves room for rounding in the summed frame times.
  for (int i = 0; i < 29; ++i) world.step(1.0f / 60.0f);
  EXPECT_TRUE(ref);
  world.step(1.0f / 60.0f);
  world.step(1.0f / 60.0f);
  EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, FindSeesActiveObjectsOnly) {
  GameObject* root = world.createObject("Root");
  GameObject* hidden = world.createObject("Hidden", root);
  GameObject* shown = world.createObject("Shown", root);
  hidden->setTag("mRunner");
  shown->setTag("mRunner");
  hidden->setActive(false);
  EXPECT_EQ(world.find("Hidden"), nullptr);
  EXPECT_EQ(world.find("Shown"), shown);
  EXPECT_EQ(world.find("Root/Shown"), shown);
  EXPECT_EQ(world.findWithTag("mRunner"), shown);
  EXPECT_EQ(world.findAllWithTag("mRunner").size(), 1u);
}

TEST_F(Lifecycle, ReparentingKeepsWorldPlacementOrLocalValues) {
  GameObject* parent = world.createObject("p");
  parent->setLocalPosition({10, 0, 0});
  parent->setLocalScale(Vec3(2.0f));
  GameObject* a = world.createObject("a");
  a->setLocalPosition({12, 0, 0});
  // Keeping the world place gives a local x of (12 - 10) / 2 = 1. For b below the local value 1
  // stays, so its world x becomes 10 + 2 * 1 = 12.
  a->setParent(parent, true);
  EXPECT_NEAR(a->position().x, 12.0f, 1e-5f);
  EXPECT_NEAR(a->localPosition().x, 1.0f, 1e-5f);
  GameObject* b = world.createObject("b");
  b->setLocalPosition({1, 0, 0});
  b->setParent(parent, false);
  EXPECT_NEAR(b->position().x, 12.0f, 1e-5f);
  EXPECT_EQ(parent->childCount(), 2u);
  EXPECT_EQ(parent->child(1), b);
  EXPECT_EQ(b->siblingIndex(), 1);
}

TEST_F(Lifecycle, TransformVersionChangesWithAnAncestor) {
  GameObject* parent = world.createObject("p");
  GameObject* child = world.createObject("c", parent);
  const uint64_t before = child->transformVersion();
  parent->setLocalPosition({0, 1, 0});
  EXPECT_NE(child->transformVersion(), before);
  EXPECT_FLOAT_EQ(child->position().y, 1.0f);
}

// World values are kept until the object or an ancestor moves, and every kind of change reaches
// every object below, however often the chain moved in between without being read.
TEST_F(Lifecycle, KeptWorldValuesFollowEveryMoveOfTheChain) {
  GameObject* root = world.createObject("root");
  GameObject* mid = world.createObject("mid", root);
  GameObject* leaf = world.createObject("leaf", mid);
  GameObject* other = world.createObject("other");
  other->setLocalPosition({0, 0, 7});
  // Works out the leaf's world values afresh from the local ones, root first, to compare with the
  // kept ones. Rotation and scale are accumulated apart from the matrix, since uneven scale under
  // a rotation cannot in general be split back out of it.
  auto expected = [&] {
    Mat4 m(1.0f);
    Quat r(1.0f, 0.0f, 0.0f, 0.0f);
    Vec3 scale(1.0f);
    std::vector<const GameObject*> chain;
    for (const GameObject* o = leaf; o; o = o->parent()) chain.insert(chain.begin(), o);
    for (const GameObject* o : chain) {
      m = m * (glm::translate(Mat4(1.0f), o->localPosition()) * glm::mat4_cast(o->localRotation()) *
               glm::scale(Mat4(1.0f), o->localScale()));
      r = r * o->localRotation();
      scale = scale * o->localScale();
    }
    return std::tuple{m, r, scale};
  };
  // The order matters: a move acts on what the one before left. The last two hang mid under other
  // and then back under root, so the next round starts with the same chain; the final one
  // recomputes mid's local values to hold its world place.
  const std::vector<std::function<void()>> moves = {
      [&] { root->setLocalPosition({1, 2, 3}); },
      [&] { mid->setLocalRotation(glm::angleAxis(0.7f, glm::normalize(Vec3(1, 2, 0)))); },
      [&] { root->setLocalScale({2, 1, -1}); },
      [&] { leaf->setLocalPosition({0.5f, 0, -4}); },
      [&] { mid->setLocalScale({1, 3, 1}); },
      [&] { root->setLocalRotation(glm::angleAxis(-1.1f, Vec3(0, 1, 0))); },
      [&] { mid->setParent(other, false); },
      [&] { mid->setParent(root, true); },
  };
  for (size_t read = 0; read < 3; ++read) {
    for (size_t i = 0; i < moves.size(); ++i) {
      SCOPED_TRACE("read every " + std::to_string(read + 1) + ", move " + std::to_string(i));
      // From the second round on, the first move sets a position that root already has, and the
      // version must still change.
      const uint64_t version = leaf->transformVersion();
      moves[i]();
      EXPECT_NE(leaf->transformVersion(), version);
      // With read = 1 moves 0, 2, 4 and 6 are compared, with read = 2 moves 0, 3 and 6, so two
      // moves go unread in between.
      if (i % (read + 1) != 0) continue;  // several moves before the next read
      const auto [m, r, scale] = expected();
      // These compare floats exactly, so the helper has to multiply in an order that gives the
      // same rounding as the transform code.
      EXPECT_EQ(leaf->localToWorld(), m);
      EXPECT_EQ(leaf->rotation(), r);
      EXPECT_EQ(leaf->lossyScale(), scale);
    }
  }
}

}  // namespace
}  // namespace platform
