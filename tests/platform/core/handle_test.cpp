/*
 * Checks that references to objects, components and pooled copies stop resolving once their target
 * is gone, even after its slot has been reused. Destroying an object takes effect in World::step,
 * so the tests step before expecting null. Where reuse matters they occupy the freed slot on
 * purpose and confirm that the index matches; otherwise a null result would say nothing about
 * generations.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/World.h"
#include "platform/data/InstancePools.h"
#include "support/Harness.h"

namespace platform {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

TEST(Handles, AFreedSlotTakenAgainDoesNotReviveTheOldHandle) {
  World world;
  GameObject* first = world.createObject("first");
  const Ref<GameObject> ref(first);
  const ObjectHandle old = first->handle();
  world.destroy(first);
  EXPECT_EQ(ref.get(), first) << "alive until the end of the frame it was destroyed in";
  world.step(kFrame);
  EXPECT_EQ(ref.get(), nullptr);
  GameObject* second = world.createObject("second");
  ASSERT_EQ(second->handle().index(), old.index()) << "the freed slot is taken again";
  EXPECT_EQ(resolve(old), nullptr);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(resolve(ObjectHandle{second->handle().bits}), second) << "one 64-bit value names the object";
}

TEST(Handles, AHandleIntoAWorldThatWentNeverResolvesInTheNextOne) {
  auto world = std::make_unique<World>();
  const ObjectHandle old = world->createObject("gone")->handle();
  // The reference has to be taken while the world exists; resetting the world drops its objects at
  // once, with no step.
  Ref<GameObject> ref(world->find("gone"));
  world.reset();
  EXPECT_EQ(resolve(old), nullptr);
  EXPECT_EQ(ref.get(), nullptr);
  World next;  // takes the freed entry
  GameObject* o = next.createObject("new");
  // World entry and index both match the old handle, so the generation is what is left to tell the
  // two apart.
  ASSERT_EQ(o->handle().world(), old.world());
  ASSERT_EQ(o->handle().index(), old.index());
  EXPECT_EQ(resolve(old), nullptr) << "the entry's generations go on counting";
}

TEST(Handles, ComponentRefsFollowTheirObjectAndTheirOwnDestruction) {
  World world;
  GameObject* o = world.createObject("o");
  struct Marker : Component {};
  Ref<Component> ref(o->addComponent<Marker>());
  world.step(kFrame);
  EXPECT_NE(ref.get(), nullptr);
  world.destroy(o);
  world.step(kFrame);
  EXPECT_EQ(ref.get(), nullptr);
}

// Membership goes by the copy's slot and generation: an object that later takes a destroyed
// copy's slot is not taken for that copy.
TEST(Handles, APoolKnowsItsCopiesAndNothingThatTakesTheirSlots) {
  testing::Harness h;
  auto* pools = h.world.system<InstancePools>();
  ASSERT_NE(pools, nullptr);
  const TemplateRef bullet{"BulletGunEnemy"};
  pools->fill(h.world, bullet, 1);
  ASSERT_EQ(pools->spareCount(bullet), 1u);
  GameObject* copy = pools->take(bullet, Vec3(0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
  // The index is copied out now because the copy's pointer must not be used after it is destroyed.
  const uint32_t slot = copy->handle().index();
  pools->retire(*copy, 0.0f);
  h.step();
  EXPECT_EQ(pools->spareCount(bullet), 1u) << "a retired copy hides for the next take";
  h.world.destroy(copy);
  h.step();
  GameObject* stranger = h.world.createObject("stranger");
  // Unless the stranger sits in the copy's old slot, the retire below would not test how the pool
  // tells the two apart.
  ASSERT_EQ(stranger->handle().index(), slot);
  pools->retire(*stranger, 0.0f);
  h.step();
  EXPECT_EQ(h.world.find("stranger"), nullptr) << "not a copy: retiring destroys it";
}

}  // namespace
}  // namespace platform
