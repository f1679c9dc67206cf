#include "enemies/Enemy.h"

#include "audio/AudioManager.h"
#include "enemies/BulletGunEnemy.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/data/Content.h"
#include "platform/data/Registry.h"
#include "platform/gfx/Animator.h"
#include "platform/physics/PhysicsSystem.h"
#include "squad/Runner.h"

namespace game {

[[maybe_unused]] static const bool kEnemyTypeNames = platform::registerEnum<TYPE_ENEMY>(
    {{"NORMAL", TYPE_ENEMY::NORMAL}, {"GUN", TYPE_ENEMY::GUN}, {"TOWER", TYPE_ENEMY::TOWER}});

PLATFORM_REGISTER_COMPONENT(Enemy) {
  t.field("typeEnemy", &Enemy::typeEnemy);
  t.field("runnersLayer", &Enemy::runnersLayer);
  t.field("detectionDistance", &Enemy::detectionDistance);
  t.field("moveSpeed", &Enemy::moveSpeed);
  t.field("animator", &Enemy::animator);
  t.field("isEnemyGun", &Enemy::isEnemyGun);
  t.field("BulletGunEnemy", &Enemy::BulletGunEnemy);
  t.field("PointShooter", &Enemy::PointShooter);
  t.field("bulletSpeed", &Enemy::bulletSpeed);
  t.field("detectionDistanceGun", &Enemy::detectionDistanceGun);
  t.field("isShooting", &Enemy::isShooting);
  t.field("offPrecision", &Enemy::offPrecision);
  t.field("timerFire", &Enemy::timerFire);
  t.check([](const Enemy& e) -> std::string {
    return e.isEnemyGun && (e.BulletGunEnemy.empty() || !e.PointShooter) ? "a gun enemy needs BulletGunEnemy and PointShooter" : "";
  });
}

void Enemy::onStart() {
  if (!isEnemyGun) return;
  mRunner = world().findWithTag("mRunner");
  if (mRunner) Face(mRunner->position());
}

void Enemy::onUpdate() {
  if (isEnemyGun && isShooting) GunStep();
  if (!targetRunner) {
    FindTargetRunner();
  } else {
    AttackRunner();
  }
}

void Enemy::GunStep() {
  timerFire += world().time().deltaTime;
  if (timerFire < MaxTimerFire) return;
  mRunner = world().findWithTag("mRunner");
  // No runner yet: the timer keeps its value, so the shot comes on the first frame one exists.
  if (!mRunner) return;
  Fire(*mRunner.get());
  timerFire = 0.0f;
}

void Enemy::Fire(platform::GameObject& at) {
  if (AudioManager::instance) AudioManager::instance->playGunSound();
  platform::GameObject* shot = platform::instantiate(BulletGunEnemy, PointShooter->position(), PointShooter->rotation());
  auto* bullet = shot ? shot->getComponent<game::BulletGunEnemy>() : nullptr;
  if (!bullet) return;
  bullet->target = &at;
  bullet->speedBullet = bulletSpeed;
  bullet->xOffset = platform::Random::range(-offPrecision, offPrecision);
  bullet->yOffset = platform::Random::range(-offPrecision, offPrecision);
}

void Enemy::FindTargetRunner() {
  auto& physics = platform::PhysicsSystem::in(world());
  const platform::Vec3 at = gameObject().position();
  if (physics.overlapSphere(at, detectionDistance, runnersLayer, hits_) > 0 && typeEnemy != TYPE_ENEMY::TOWER) {
    isShooting = false;
    for (platform::Collider* collider : hits_) {
      Runner* runner = collider->gameObject().getComponent<Runner>();
      if (!runner || runner->IsTargeted()) continue;
      runner->SetAsTarget();
      targetRunner = runner;
      StartMoving();
      return;
    }
    return;
  }
  if (isEnemyGun && physics.overlapSphere(at, detectionDistanceGun, runnersLayer, hits_) > 0) isShooting = true;
}

void Enemy::StartMoving() {
  if (animator) animator->setInteger("State", 1);
  gameObject().setParent(nullptr, true);
}

void Enemy::AttackRunner() {
  platform::GameObject& self = gameObject();
  platform::GameObject& target = targetRunner->gameObject();
  const platform::Vec3 toTarget = target.position() - self.position();
  const float step = moveSpeed * world().time().deltaTime;
  const float distance = glm::length(toTarget);
  self.setPosition(distance <= step ? target.position() : self.position() + toTarget * (step / distance));
  Face(target.position());
  if (glm::length(target.position() - self.position()) < kReach) {
    targetRunner->Explode();
    Explode();
  }
}

void Enemy::Explode() { world().destroy(&gameObject()); }

void Enemy::Face(const platform::Vec3& point) {
  const platform::Vec3 toPoint = point - gameObject().position();
  if (glm::length(toPoint) > 1e-5f) gameObject().setRotation(glm::quatLookAtLH(glm::normalize(toPoint), platform::Vec3(0, 1, 0)));
}

}  // namespace game
