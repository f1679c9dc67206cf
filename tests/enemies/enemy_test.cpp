/*
 * Checks how enemies pick, chase and kill runners, and how gun enemies keep shooting. The fixture
 * loads a hazard scene, steps once, then fills the squad to the wanted size; the reach and tower
 * tests build their few objects by hand. A chaser holds its runner in targetRunner and the runner
 * is marked as targeted, which keeps other enemies off it. When the two meet, both are lost and
 * CURRENT_PLAYER falls by one. Moving the whole squad object is how the tests bring runners into
 * reach or out of it.
 */
#include "enemies/Enemy.h"

#include <gtest/gtest.h>

#include <set>

#include "enemies/BulletGunEnemy.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/physics/Colliders.h"
#include "run/ConstanceGame.h"
#include "squad/Runner.h"
#include "squad/SquadFormation.h"
#include "support/Harness.h"

namespace {

using game::ConstanceGame;
using game::Enemy;
using game::Runner;
using game::TYPE_ENEMY;
using platform::GameObject;
using platform::Vec3;

// A standing squad of `count` runners (counted and shown) at the origin of a fixture scene.
class EnemyScene : public ::testing::Test {
 protected:
  void loadWithSquad(const std::string& fixture, int count) {
    h.loadFile(platform::testing::Harness::fixture("hazards/" + fixture));
    h.step(1);
    formation = h.component<game::SquadFormation>("Squad/Runners Parent");
    ASSERT_NE(formation, nullptr);
    // The scene already holds one counted runner, so a squad of 10 needs 9 more; count must be at
    // least 1.
    formation->AddRunners(count - 1, true);
    ASSERT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, count);
  }
  // A dead runner is moved under RunnersParentTemp, so it drops out of this number.
  int shown() const { return int(formation->gameObject().childCount()); }
  std::vector<Enemy*> enemies() const { return h.world.findComponents<Enemy>(); }

  platform::testing::Harness h;
  game::SquadFormation* formation = nullptr;
};

TEST_F(EnemyScene, EachEnemyChasesItsOwnRunnerAndDiesWithIt) {
  loadWithSquad("EnemyRoad.json", 10);
  GameObject* chunk = h.find("ChunkEnemy");
  h.step(30);
  ASSERT_EQ(enemies().size(), 3u);
  for (Enemy* e : enemies()) EXPECT_FALSE(e->targetRunner) << "runners are out of reach";

  h.find("Squad")->setPosition({0.0f, 0.0f, 32.0f});  // all three enemies within reach
  h.step(1);
  std::set<Runner*> targets;
  for (Enemy* e : enemies()) {
    ASSERT_TRUE(e->targetRunner);
    EXPECT_TRUE(e->targetRunner->IsTargeted());
    EXPECT_EQ(e->gameObject().parent(), nullptr) << "a chasing enemy leaves its road piece";
    EXPECT_EQ(e->animator->getInteger("State"), Enemy::kStateRun);
    // The runners are remembered here because the enemies that point to them are gone by the time
    // the deaths are checked.
    targets.insert(e->targetRunner.get());
  }
  EXPECT_EQ(targets.size(), 3u) << "no two enemies share a runner";
  EXPECT_EQ(chunk->getComponentInChildren<Enemy>(), nullptr) << "no enemy is left in the piece";

  ASSERT_TRUE(h.stepUntil([&] { return enemies().empty(); }, 120));
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 7) << "one runner per enemy";
  // The player count is checked at once, but the child count only after one more frame.
  h.step(1);
  EXPECT_EQ(shown(), 7);
  for (Runner* r : targets) {
    EXPECT_FALSE(r->mCollider->enabled());
    EXPECT_EQ(r->gameObject().parent(), h.find("RunnersParentTemp"));
  }
}

TEST_F(EnemyScene, TakenRunnersAreNeverChosenAgainSoNobodyChasesOrShoots) {
  loadWithSquad("EnemyRoad.json", 3);
  // With each runner marked as taken beforehand, an enemy's search finds runners but none that it
  // may choose.
  for (GameObject* r : formation->gameObject().children()) r->getComponent<Runner>()->SetAsTarget();
  // A gun enemy among them: each frame's search stops the shooting that a far sighting would start.
  const Vec3 at(0.0f, 0.0f, 3.0f);
  auto* gunner = h.content.instantiate(h.world, "EnemyGun", nullptr, &at)->getComponent<Enemy>();
  h.find("Squad")->setPosition({0.0f, 0.0f, 30.0f});
  h.step(240);
  for (Enemy* e : enemies()) EXPECT_FALSE(e->targetRunner) << e->gameObject().name();
  std::vector<Enemy*> stayed;
  h.find("ChunkEnemy")->getComponentsInChildren(stayed);
  // The gunner was made outside the road piece, so only the piece's own three enemies are counted.
  EXPECT_EQ(stayed.size(), 3u) << "no enemy left its road piece";
  EXPECT_TRUE(gunner->isShooting) << "far from the runners it shoots";
  EXPECT_EQ(gunner->targetRunner.get(), nullptr);
  // This puts the squad one unit from the gunner at z 3, where a free runner would be chased.
  h.find("Squad")->setPosition({0.0f, 0.0f, 4.0f});
  h.step(1);
  EXPECT_FALSE(gunner->isShooting) << "runners in reach, all taken: neither chase nor shots";
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 3);
}

// The reach test is strict: at exactly 1.0 nothing happens.
TEST(EnemyReach, KillsOnlyBelowOneUnit) {
  const std::pair<float, bool> cases[] = {{1.0f, false}, {0.999f, true}, {0.0f, true}};
  for (const auto& [distance, dies] : cases) {
    platform::testing::Harness h;
    const Vec3 enemyAt(0.0f), runnerAt(0.0f, 0.0f, distance);
    auto* enemy = h.content.instantiate(h.world, "Enemy", nullptr, &enemyAt)->getComponent<Enemy>();
    auto* runner = h.content.instantiate(h.world, "Runner", nullptr, &runnerAt)->getComponent<Runner>();
    // Without movement the distance under test stays exact until the reach is judged; a walking
    // enemy would close the gap from 1.0.
    enemy->moveSpeed = 0.0f;
    ConstanceGame::of(h.world).CURRENT_PLAYER = 5;
    // Two single steps keep the choice of a target apart from the kill, so the target can be
    // checked while the enemy still exists.
    h.step(1);
    ASSERT_EQ(enemy->targetRunner.get(), runner) << distance;
    h.step(1);
    EXPECT_EQ(!runner->mCollider->enabled(), dies) << distance;
    EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, dies ? 4 : 5) << distance;
    EXPECT_EQ(h.world.findComponents<Enemy>().empty(), dies) << distance << ": the enemy goes in the same frame";
  }
}

TEST(EnemyTower, NeverChasesButShoots) {
  platform::testing::Harness h;
  const Vec3 runnerAt(0.0f, 0.0f, 2.0f);
  auto* runner = h.content.instantiate(h.world, "Runner", nullptr, &runnerAt)->getComponent<Runner>();
  auto* tower = h.content.instantiate(h.world, "EnemyGun")->getComponent<Enemy>();
  // Set before the first step, so the enemy has no frame in which it could act as a chaser.
  tower->typeEnemy = TYPE_ENEMY::TOWER;
  h.step(60);
  EXPECT_FALSE(tower->targetRunner);
  EXPECT_FALSE(runner->IsTargeted());
  EXPECT_TRUE(tower->isShooting);
  EXPECT_EQ(tower->gameObject().position(), Vec3(0.0f));
}

TEST_F(EnemyScene, GunFiresEveryThreeSecondsOnceRunnersAreInRangeAndGoesOn) {
  loadWithSquad("GunRange.json", 4);
  auto* gun = h.world.findComponent<Enemy>();
  ASSERT_TRUE(gun && gun->isEnemyGun);
  // mRunner is the runner the gun faces and fires at, kept apart from targetRunner, the one an
  // enemy chases.
  ASSERT_TRUE(gun->mRunner) << "the first frame found a runner to face";
  EXPECT_LT(gun->gameObject().forward().z, -0.99f) << "it turned to face the squad behind it";
  std::vector<double> shots;
  std::set<uint64_t> seen;
  auto watch = [&](int frames) {
    for (int f = 0; f < frames; ++f) {
      h.step(1);
      h.world.forEachObject([&](GameObject& o) {
        auto* b = o.getComponent<game::BulletGunEnemy>();
        // insert().second is true only for an id not met before, so each bullet is recorded once,
        // in the frame it appears.
        if (!b || !seen.insert(o.id()).second) return;
        shots.push_back(h.world.time().time);
        EXPECT_TRUE(h.component<platform::AudioSource>("Sounds/GunSound")->isPlaying());
        EXPECT_EQ(b->target.get(), gun->mRunner.get());
        EXPECT_EQ(b->speedBullet, gun->bulletSpeed);
        EXPECT_LE(std::abs(b->xOffset), gun->offPrecision);
        EXPECT_LE(std::abs(b->yOffset), gun->offPrecision);
        EXPECT_NE(b->xOffset, b->yOffset) << "two independent draws";
        EXPECT_NEAR(glm::length(o.position() - gun->PointShooter->position()), 0.0f, 0.5f);
      });
    }
  };
  watch(60 * 7);
  // Three shots in ten seconds at three-second gaps, for instance at 3, 6 and 9 s, put the last
  // one after this move: a gun that has begun goes on with its runners far away.
  h.find("Squad")->setPosition({0.0f, 0.0f, -200.0f});  // far out of gun range
  watch(60 * 3);
  ASSERT_EQ(shots.size(), 3u);
  // The gap may be off by one and a half frames, since a shot can only fall on a whole frame.
  for (size_t i = 1; i < shots.size(); ++i) EXPECT_NEAR(shots[i] - shots[i - 1], 3.0, 1.5 / 60.0) << i;
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 4) << "bullets live too short to reach runners 20 units away";
}

TEST_F(EnemyScene, WithoutAnActiveRunnerTheShotWaitsAndComesOnTheFirstFrameOneExists) {
  loadWithSquad("GunRange.json", 1);
  auto* gun = h.world.findComponent<Enemy>();
  h.step(60);
  ASSERT_TRUE(gun->isShooting);
  GameObject* squad = h.find("Squad");
  squad->setActive(false);
  // Four seconds outlast the three-second timer, so a shot is due while no runner is active.
  h.step(60 * 4);
  EXPECT_GE(gun->timerFire, gun->MaxTimerFire) << "the full timer is kept";
  EXPECT_EQ(h.world.findComponent<game::BulletGunEnemy>(), nullptr);
  squad->setActive(true);
  // One frame is enough because the timer was never reset while waiting; its zero afterwards shows
  // that the shot was fired in this very frame.
  h.step(1);
  EXPECT_EQ(gun->timerFire, 0.0f);
  EXPECT_NE(h.world.findComponent<game::BulletGunEnemy>(), nullptr);
}

}  // namespace
