/*
 * Checks how a gun bullet flies and how its flight ends. Most tests make a bullet from its
 * template with fire, which hands over the target and offsets before the first step, and then step
 * the harness. A flight ends after one second or at the first runner touched; a hit shows in two
 * places, the runner's disabled collider and CURRENT_PLAYER falling by one. The last test takes
 * bullets from the pool, where the same endings hide a spare rather than destroy it.
 */
#include <gtest/gtest.h>

#include "enemies/BulletGunEnemy.h"
#include "platform/core/World.h"
#include "platform/data/InstancePools.h"
#include "platform/physics/Colliders.h"
#include "run/ConstanceGame.h"
#include "squad/Runner.h"
#include "support/Harness.h"

namespace {

using game::BulletGunEnemy;
using game::ConstanceGame;
using game::Runner;
using platform::GameObject;
using platform::Vec3;

class Bullet : public ::testing::Test {
 protected:
  BulletGunEnemy* fire(const Vec3& from, GameObject* target, float xOffset = 0.0f, float yOffset = 0.0f) {
    GameObject* o = h.content.instantiate(h.world, "BulletGunEnemy", nullptr, &from);
    auto* b = o->getComponent<BulletGunEnemy>();
    b->target = target;
    b->xOffset = xOffset;
    b->yOffset = yOffset;
    return b;
  }
  // The tests set CURRENT_PLAYER by hand afterwards, so it need not match the runners standing:
  // with two made and 5 set, one death must leave 4.
  Runner* runnerAt(const Vec3& at) {
    return h.content.instantiate(h.world, "Runner", nullptr, &at)->getComponent<Runner>();
  }

  platform::testing::Harness h;
};

// Each frame it turns to the target's current position plus its offsets and moves
// speedBullet * dt along its new forward axis.
TEST_F(Bullet, ReaimsAtTheMovingTargetPlusItsOffsetsEveryFrame) {
  struct Case {
    float xOffset, yOffset;
  };
  for (const Case c : {Case{0.0f, 0.0f}, Case{1.5f, -0.5f}, Case{-2.0f, 2.0f}}) {
    GameObject* target = h.world.createObject("Target");
    target->setPosition({0.0f, 0.0f, 30.0f});
    BulletGunEnemy* b = fire({0.0f, 1.0f, 0.0f}, target, c.xOffset, c.yOffset);
    GameObject& bullet = b->gameObject();
    for (int f = 0; f < 20; ++f) {
      target->setPosition(target->position() + Vec3(0.05f, 0.0f, 0.0f));
      const Vec3 before = bullet.position();
      // Taken after the target moves and before the bullet does. At 30 units the 0.05 shift turns
      // the aim by about 0.0017, well over the 1e-4 tolerance, so a bullet aiming one frame late
      // would fail.
      const Vec3 aim = target->position() + Vec3(c.xOffset, c.yOffset, 0.0f);
      h.step(1);
      const Vec3 moved = bullet.position() - before;
      // A speed of 10 over a frame of 1/60 s gives 0.167 units.
      EXPECT_NEAR(glm::length(moved), 10.0f / 60.0f, 1e-4f);
      EXPECT_NEAR(glm::length(glm::normalize(moved) - glm::normalize(aim - before)), 0.0f, 1e-4f) << f;
      EXPECT_NEAR(glm::length(bullet.forward() - glm::normalize(aim - before)), 0.0f, 1e-4f) << f;
    }
    // Bullet and target are both removed, and a frame is stepped, so that the next case starts
    // with neither in the world.
    h.world.destroy(&bullet);
    h.world.destroy(target);
    h.step(1);
  }
}

TEST_F(Bullet, LivesOneSecondAndWaitsInPlaceWhenItsTargetIsGone) {
  GameObject* target = h.world.createObject("Target");
  target->setPosition({0.0f, 0.0f, 100.0f});
  BulletGunEnemy* b = fire(Vec3(0.0f), target);
  h.step(6);
  h.world.destroy(target);
  h.step(1);
  const Vec3 stopped = b->gameObject().position();
  // Six frames of 0.167 make 1.0, so 0.8 still allows for one frame without movement.
  EXPECT_GT(stopped.z, 0.8f);
  h.step(50);
  ASSERT_EQ(h.world.findComponents<BulletGunEnemy>().size(), 1u);
  EXPECT_EQ(b->gameObject().position(), stopped);
  // The bullet was still there after 57 frames (0.95 s); these six bring it to 63, or 1.05 s.
  h.step(6);
  EXPECT_TRUE(h.world.findComponents<BulletGunEnemy>().empty()) << "gone one second after it was made";
}

TEST_F(Bullet, KillsOnlyTheFirstRunnerItTouchesAndVanishes) {
  Runner* a = runnerAt({0.0f, 0.0f, 2.0f});
  // Both runners stand on the same spot, so the bullet reaches them together and has to settle for
  // one.
  Runner* b = runnerAt({0.0f, 0.0f, 2.0f});
  ConstanceGame::of(h.world).CURRENT_PLAYER = 5;
  fire({0.0f, 0.3f, 0.0f}, &a->gameObject());
  ASSERT_TRUE(h.stepUntil([&] { return h.world.findComponents<BulletGunEnemy>().empty(); }, 50));
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 4);
  EXPECT_NE(a->mCollider->enabled(), b->mCollider->enabled()) << "exactly one of the two died";
  // Half a second more would show a second death that came late.
  h.step(30);
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 4);
}

TEST_F(Bullet, FliesThroughAnythingThatIsNotARunner) {
  GameObject* wall = h.world.createObject("Wall");
  wall->setPosition({0.0f, 0.3f, 1.5f});
  wall->addComponent<platform::BoxCollider>()->setSize(Vec3(4.0f, 2.0f, 0.5f));
  Runner* runner = runnerAt({0.0f, 0.0f, 4.0f});
  ConstanceGame::of(h.world).CURRENT_PLAYER = 5;
  BulletGunEnemy* b = fire({0.0f, 0.3f, 0.0f}, &runner->gameObject());
  // Fifteen frames carry the bullet about 2.5 units, while the wall ends at z 1.75.
  h.step(15);
  ASSERT_EQ(h.world.findComponents<BulletGunEnemy>().size(), 1u);
  EXPECT_GT(b->gameObject().position().z, 2.0f) << "past the wall";
  ASSERT_TRUE(h.stepUntil([&] { return h.world.findComponents<BulletGunEnemy>().empty(); }, 30));
  EXPECT_FALSE(runner->mCollider->enabled());
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 4);
}

TEST_F(Bullet, WideOffsetsPassBesideTheRunner) {
  Runner* runner = runnerAt({0.0f, 0.0f, 5.0f});
  ConstanceGame::of(h.world).CURRENT_PLAYER = 5;
  fire({0.0f, 0.3f, 0.0f}, &runner->gameObject(), 2.0f, 0.0f);
  // Seventy frames outlast the bullet's one second, so the whole flight is over before the runner
  // is checked.
  h.step(70);
  EXPECT_TRUE(runner->mCollider->enabled());
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 5);
}

// A level pools its bullets: a shot shows a spare, the end of its flight (time or a hit) hides it,
// and the next shot flies the same object again with a whole second of life. With the spares all
// out, a shot builds a new bullet, which goes for good when it ends.
TEST_F(Bullet, PooledBulletsHideWhenTheirFlightEndsAndFlyAgain) {
  auto* pools = h.world.system<platform::InstancePools>();
  ASSERT_NE(pools, nullptr);
  const platform::TemplateRef bulletRef{"BulletGunEnemy"};
  // With a single spare, one shot empties the pool and a second shot during its flight has to
  // build a new bullet.
  pools->fill(h.world, bulletRef, 1);
  EXPECT_EQ(pools->spareCount(bulletRef), 1u);
  const platform::Quat facing(1.0f, 0.0f, 0.0f, 0.0f);
  auto shoot = [&](const Vec3& from, GameObject* target) {
    GameObject* o = platform::takeFromPool(bulletRef, from, facing);
    // The target is given with each shot, as the object may come from an earlier flight.
    o->getComponent<BulletGunEnemy>()->target = target;
    return o;
  };

  GameObject* far = h.world.createObject("Far");
  far->setPosition({0.0f, 0.0f, 100.0f});
  GameObject* first = shoot(Vec3(0.0f), far);
  EXPECT_TRUE(first->activeSelf());
  EXPECT_EQ(pools->spareCount(bulletRef), 0u);
  h.step(62);
  EXPECT_FALSE(first->activeSelf()) << "hidden one second after the shot";
  EXPECT_EQ(pools->spareCount(bulletRef), 1u);

  GameObject* again = shoot({3.0f, 0.0f, 0.0f}, far);
  EXPECT_EQ(again, first);
  EXPECT_TRUE(again->activeSelf());
  EXPECT_EQ(again->position(), Vec3(3.0f, 0.0f, 0.0f));
  h.step(40);
  EXPECT_TRUE(again->activeSelf()) << "the first flight's end does not cut the second short";
  // 40 and 25 frames make 1.08 s, just past this flight's own second.
  h.step(25);
  EXPECT_FALSE(again->activeSelf());

  Runner* runner = runnerAt({0.0f, 0.0f, 2.0f});
  ConstanceGame::of(h.world).CURRENT_PLAYER = 5;
  GameObject* hitting = shoot({0.0f, 0.3f, 0.0f}, &runner->gameObject());
  // Waits for the bullet to be hidden, since a pooled one is not destroyed and its pointer stays
  // usable.
  ASSERT_TRUE(h.stepUntil([&] { return !hitting->activeSelf(); }, 30));
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 4);
  EXPECT_FALSE(runner->mCollider->enabled());

  GameObject* pooled = shoot(Vec3(0.0f), far);
  GameObject* extra = shoot(Vec3(0.0f), far);
  EXPECT_EQ(pooled, first);
  EXPECT_NE(extra, first);
  ASSERT_EQ(h.world.findComponents<BulletGunEnemy>().size(), 2u);
  h.step(62);
  EXPECT_TRUE(h.world.findComponents<BulletGunEnemy>().empty());
  // Passing true includes inactive objects, so the hidden spare is found here though the search
  // above saw nothing.
  EXPECT_EQ(h.world.findComponents<BulletGunEnemy>(true).size(), 1u) << "the spare stays, the extra is gone";
}

}  // namespace
