/*
 * Drives an enemy that searches for a free runner, claims it, chases it and dies with it, and that
 * may also shoot on a timer. Each frame onUpdate runs the gun first, then AttackRunner if a target
 * is held or FindTargetRunner if not. FindTargetRunner fills hits_ with a sphere query and
 * chooseTarget reads it, so no other query may come between them. The search also switches
 * isShooting, which decides whether gunStep runs on the next frame.
 */
#include "enemies/Enemy.h"

#include "audio/AudioManager.h"
#include "enemies/BulletGunEnemy.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/data/Content.h"
#include "platform/data/InstancePools.h"
#include "platform/data/Reflect.h"
#include "platform/physics/PhysicsSystem.h"
#include "squad/Runner.h"

namespace game {

using platform::GameObject;
using platform::Vec3;

namespace {
constexpr const char* kRunnerTag = "mRunner";
}

// Room for a query's usual hits from the start, so that no query of a frame grows it.
Enemy::Enemy() { hits_.reserve(platform::PhysicsSystem::kTypicalHits); }

void Enemy::onStart() {
  if (!isEnemyGun) return;
  // Used only for the first facing; gunStep looks a runner up again for each shot.
  mRunner = world().findWithTag(kRunnerTag);
  if (GameObject* runner = mRunner.get()) faceTowards(gameObject(), runner->position());
}

void Enemy::onUpdate() {
  if (isEnemyGun && isShooting) gunStep();
  if (targetRunner) {
    AttackRunner();
  } else {
    FindTargetRunner();
  }
}

// The timer advances only while isShooting is set. Starting from 0 with a limit of 3, the first
// shot comes about three seconds after shooting begins, and a pause keeps the time already
// counted.
void Enemy::gunStep() {
  timerFire += world().time().deltaTime;
  if (timerFire < MaxTimerFire) return;
  // Without a runner the timer stays full, so the shot comes on the first frame one exists.
  mRunner = world().findWithTag(kRunnerTag);
  GameObject* runner = mRunner.get();
  if (!runner) return;
  fire(*runner);
  timerFire = 0.0f;
}

void Enemy::fire(GameObject& runner) {
  if (AudioManager::statics(world()).instance) AudioManager::statics(world()).instance->playGunSound();
  GameObject* bullet = platform::takeFromPool(BulletGunEnemy, PointShooter->position(), PointShooter->rotation());
  if (!bullet) return;  // the content layer has logged why
  // Inside Enemy the member BulletGunEnemy hides the class of the same name, hence the game::
  // prefix.
  auto* flight = bullet->getComponent<game::BulletGunEnemy>();
  if (!flight) {
    platform::Log::error("enemy: bullet template \"" + BulletGunEnemy.name + "\" has no BulletGunEnemy component");
    world().destroy(bullet);
    return;
  }
  // A bullet from the pool may still carry the values of an earlier flight, so all four fields are
  // set for each shot.
  flight->target = &runner;
  flight->speedBullet = bulletSpeed;
  // Drawn once per shot, so a bullet keeps the same aiming error for its whole flight: up to 2
  // units either way on each axis by default.
  flight->xOffset = platform::Random::range(-offPrecision, offPrecision);
  flight->yOffset = platform::Random::range(-offPrecision, offPrecision);
}

void Enemy::FindTargetRunner() {
  auto& physics = platform::PhysicsSystem::in(world());
  const Vec3 centre = gameObject().position();
  // Any runner this close stops the shooting, even if chooseTarget then finds them all taken. A
  // TOWER skips this branch and goes on to the gun check.
  if (physics.overlapSphere(centre, detectionDistance, runnersLayer, hits_) > 0 && typeEnemy != TYPE_ENEMY::TOWER) {
    isShooting = false;
    chooseTarget();
    return;
  }
  // Never cleared here: once started, shooting goes on until runners come close.
  if (isEnemyGun && physics.overlapSphere(centre, detectionDistanceGun, runnersLayer, hits_) > 0) isShooting = true;
}

// The first runner in query order that no enemy has taken; none while all are taken.
void Enemy::chooseTarget() {
  for (platform::Collider* collider : hits_) {
    auto* runner = collider->gameObject().getComponent<Runner>();
    if (!runner || runner->IsTargeted()) continue;
    // Claimed before the chase starts, so that the next enemy to search passes this runner over.
    runner->SetAsTarget();
    targetRunner = runner;
    StartMoving();
    return;
  }
}

void Enemy::StartMoving() {
  if (animator) animator->setInteger("State", kStateRun);
  // Detached so that the road piece no longer carries the figure along or takes it away during the
  // chase.
  gameObject().setParent(nullptr, true);
}

void Enemy::AttackRunner() {
  // Not tested for null: onUpdate calls this only while a target is held.
  Runner* target = targetRunner.get();
  GameObject& self = gameObject();
  const float step = moveSpeed * world().time().deltaTime;
  self.setPosition(platform::moveTowards(self.position(), target->gameObject().position(), step));
  const Vec3 goal = target->gameObject().position();
  faceTowards(self, goal);
  // Measured after this frame's step, so both go in the same frame in which the gap falls below
  // kReachDistance.
  if (glm::distance(self.position(), goal) < kReachDistance) {
    target->Explode();
    Explode();
  }
}

void Enemy::Explode() { world().destroy(&gameObject()); }

// Exists for its initialiser, which registers the enum names at program start; the value itself is
// not read.
[[maybe_unused]] static const bool kEnemyTypeNames = platform::registerEnum<TYPE_ENEMY>(
    {{"NORMAL", TYPE_ENEMY::NORMAL}, {"GUN", TYPE_ENEMY::GUN}, {"TOWER", TYPE_ENEMY::TOWER}});

PLATFORM_REGISTER_COMPONENT(Enemy) {
  t.field("typeEnemy", &Enemy::typeEnemy);
  t.field("runnersLayer", &Enemy::runnersLayer);
  t.field("detectionDistance", &Enemy::detectionDistance);
  t.field("targetRunner", &Enemy::targetRunner);
  t.field("moveSpeed", &Enemy::moveSpeed);
  t.field("animator", &Enemy::animator);
  t.field("isEnemyGun", &Enemy::isEnemyGun);
  t.field("BulletGunEnemy", &Enemy::BulletGunEnemy);
  t.field("PointShooter", &Enemy::PointShooter);
  t.field("bulletSpeed", &Enemy::bulletSpeed);
  t.field("detectionDistanceGun", &Enemy::detectionDistanceGun);
  t.field("isShooting", &Enemy::isShooting);
  t.field("offPrecision", &Enemy::offPrecision);
  t.field("mRunner", &Enemy::mRunner);
  t.field("timerFire", &Enemy::timerFire);
  t.field("MaxTimerFire", &Enemy::MaxTimerFire);
  t.check([](const Enemy& e) -> std::string {
    if (e.MaxTimerFire != 3.0f) return "MaxTimerFire is fixed at 3";
    if (e.detectionDistance < 0.0f || e.detectionDistanceGun < 0.0f) return "detection distances must not be negative";
    // fire uses PointShooter without a null test and relies on this rule.
    if (e.isEnemyGun && (e.BulletGunEnemy.empty() || !e.PointShooter))
      return "a gun enemy needs BulletGunEnemy and PointShooter";
    return "";
  });
}

}  // namespace game
