#include <gtest/gtest.h>

#include "enemies/BulletGunEnemy.h"
#include "enemies/Enemy.h"
#include "enemies/TruControl.h"
#include "enemies/runners_fixture.h"
#include "platform/data/Content.h"

namespace game {
namespace {

using platform::GameObject;

class Enemies : public ::testing::Test {
 protected:
  Enemy* place(const char* figure, platform::Vec3 at) {
    GameObject* o = h.content.instantiate(h.world, figure, nullptr, &at);
    return o->getComponent<Enemy>();
  }
  int runnersLeft() { return int(h.world.find("Runners Parent")->childCount()); }

  platform::testing::Harness h{5};
};

TEST_F(Enemies, TwoEnemiesInReachChaseDifferentRunnersAndEachCostsOne) {
  testing::bareSquad(h, {0, 0.3f, 0}, 4);
  h.step();
  Enemy* a = place("EnemyFigure", {1, 0, 4});
  Enemy* b = place("EnemyFigure", {-1, 0, 4});
  h.step(2);
  ASSERT_TRUE(a->targetRunner && b->targetRunner);
  EXPECT_NE(a->targetRunner.get(), b->targetRunner.get());
  EXPECT_EQ(a->gameObject().parent(), nullptr) << "detached from the road piece";
  h.step(60);
  EXPECT_EQ(runnersLeft(), 2);
  EXPECT_EQ(ConstanceGame::CURRENT_PLAYER, 2);
  EXPECT_EQ(h.world.find("EnemyFigure(Clone)"), nullptr);
}

TEST_F(Enemies, ATargetedRunnerIsNeverChosenAgainAndAllTakenMeansNoChase) {
  testing::bareSquad(h, {0, 0.3f, 0}, 1);
  h.step();
  h.world.find("Runner_1")->getComponent<Runner>()->SetAsTarget();
  Enemy* e = place("EnemyFigure", {0, 0, 3});
  h.step(30);
  EXPECT_FALSE(e->targetRunner);
  EXPECT_EQ(runnersLeft(), 1);
}

TEST_F(Enemies, AGunEnemyShootsEveryThreeSecondsFromFarAndStopsWhenRunnersComeClose) {
  testing::bareSquad(h, {0, 0.3f, 0}, 3);
  h.step();
  Enemy* gunner = place("EnemyGunFigure", {0, 0, 15});
  gunner->gameObject().setRotation(glm::angleAxis(glm::pi<float>(), platform::Vec3(0, 1, 0)));
  auto bullets = [&] { return h.world.findComponents<BulletGunEnemy>(); };
  h.step(2);
  EXPECT_TRUE(gunner->isShooting);
  h.step(60 * 3 - 6);
  EXPECT_TRUE(bullets().empty());
  h.step(8);
  ASSERT_EQ(bullets().size(), 1u);
  const BulletGunEnemy* shot = bullets().front();
  EXPECT_EQ(shot->speedBullet, gunner->bulletSpeed);
  EXPECT_LE(std::abs(shot->xOffset), gunner->offPrecision);
  EXPECT_LE(std::abs(shot->yOffset), gunner->offPrecision);
  EXPECT_NE(shot->xOffset, shot->yOffset) << "two independent draws";
  gunner->gameObject().setPosition({0, 0, 3});
  h.step(2);
  EXPECT_FALSE(gunner->isShooting);
  EXPECT_TRUE(gunner->targetRunner);
}

TEST_F(Enemies, ATowerTypeNeverChases) {
  testing::bareSquad(h, {0, 0.3f, 0}, 2);
  h.step();
  Enemy* tower = place("EnemyFigure", {0, 0, 2});
  tower->typeEnemy = TYPE_ENEMY::TOWER;
  h.step(60);
  EXPECT_FALSE(tower->targetRunner);
  EXPECT_EQ(runnersLeft(), 2);
}

TEST_F(Enemies, ABulletKillsTheRunnerItTouchesPassesOtherThingsAndLivesOneSecond) {
  testing::bareSquad(h, {0, 0.3f, 0}, 1);
  GameObject* rock = h.world.createObject("Rock");
  rock->setPosition({0, 0.3f, 2});
  rock->addComponent<platform::BoxCollider>()->isTrigger = true;
  h.step();
  const platform::Vec3 from(0, 0.3f, 4);
  GameObject* shot = h.content.instantiate(h.world, "Bullet", nullptr, &from);
  shot->getComponent<BulletGunEnemy>()->target = h.world.find("Runner_1");
  h.step(30);
  EXPECT_EQ(h.world.find("Bullet(Clone)"), nullptr);
  EXPECT_EQ(ConstanceGame::CURRENT_PLAYER, 0);

  const platform::Vec3 far(0, 0.3f, 40);
  shot = h.content.instantiate(h.world, "Bullet", nullptr, &far);
  h.step(58);
  EXPECT_NE(h.world.find("Bullet(Clone)"), nullptr);
  h.step(4);
  EXPECT_EQ(h.world.find("Bullet(Clone)"), nullptr) << "gone after one second";
}

class Tower : public ::testing::Test {
 protected:
  void SetUp() override {
    chunk = h.content.instantiate(h.world, "EnemyChunkTower");
    tower = chunk->findChild("Tower")->getComponent<TruControl>();
    // A squad pressed into the tower, as the squad controller holds it there.
    testing::bareSquad(h, chunk->findChild("Tower")->position() + platform::Vec3(0, 0.3f, 0), 5);
    ConstanceGame::IS_ARC_ARROUND = true;
  }
  platform::testing::Harness h;
  GameObject* chunk = nullptr;
  TruControl* tower = nullptr;
};

TEST_F(Tower, ThreeHitsAtMostOneEveryThirdOfASecondBringItDown) {
  h.step(2);
  EXPECT_EQ(tower->hpTower, 2) << "five runners in one step are one hit";
  EXPECT_NEAR(tower->gameObject().localScale().x, 0.6f, 1e-5f);
  EXPECT_EQ(ConstanceGame::CURRENT_ANIM_PLAYER, ANIMATION_PLAYER::ATTACK);
  h.step(30);
  EXPECT_EQ(tower->hpTower, 1);
  h.step(30);
  EXPECT_EQ(tower->hpTower, 0);
  EXPECT_EQ(ConstanceGame::CURRENT_ANIM_PLAYER, ANIMATION_PLAYER::RUN);
  EXPECT_FALSE(ConstanceGame::IS_ARC_ARROUND);
  EXPECT_EQ(chunk->findChild("Gatehouse"), nullptr) << "the piece's second child goes at once";
  EXPECT_EQ(ConstanceGame::CURRENT_PLAYER, 5) << "the tower hurts no runner";
  h.step(20);
  EXPECT_EQ(chunk->findChild("Tower"), nullptr);
}

TEST_F(Tower, AHitTowerStaysUnarmedUntilTheFightIsOn) {
  h.step(2);
  ConstanceGame::IS_ARC_ARROUND = false;
  h.step(60);
  EXPECT_EQ(tower->hpTower, 2);
  EXPECT_FALSE(tower->isAttack);
}

}  // namespace
}  // namespace game
