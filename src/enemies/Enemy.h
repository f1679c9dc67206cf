#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/data/Values.h"

namespace platform {
class Animator;
class Collider;
}  // namespace platform

namespace game {

class Runner;

// Only TOWER changes behaviour: it never chases. Shooting depends on Enemy::isEnemyGun alone.
enum class TYPE_ENEMY { NORMAL = 0, GUN = 1, TOWER = 2 };

// A hostile figure on the road. It picks a runner no other enemy has picked, leaves its road
// piece, runs at it and dies with it; fitted with a gun it shoots homing bullets every
// MaxTimerFire seconds once runners come within detectionDistanceGun.
class Enemy : public platform::Component {
 public:
  Enemy();
  static constexpr float kReachDistance = 1.0f;
  static constexpr int kStateRun = 1;  // animator "State"

  TYPE_ENEMY typeEnemy = TYPE_ENEMY::NORMAL;
  platform::LayerMask runnersLayer;
  float detectionDistance = 5.0f;
  platform::Ref<Runner> targetRunner;
  float moveSpeed = 5.0f;
  platform::Animator* animator = nullptr;
  bool isEnemyGun = false;
  platform::TemplateRef BulletGunEnemy;  // the bullet template; its root carries the bullet component
  platform::GameObject* PointShooter = nullptr;
  float bulletSpeed = 10.0f;
  float detectionDistanceGun = 40.0f;
  bool isShooting = false;
  float offPrecision = 2.0f;
  platform::Ref<platform::GameObject> mRunner;  // the runner last found for aiming
  float timerFire = 0.0f;
  float MaxTimerFire = 3.0f;  // fixed

  void onStart() override;
  void onUpdate() override;

 private:
  void gunStep();
  void fire(platform::GameObject& runner);
  void FindTargetRunner();
  void chooseTarget();
  void AttackRunner();
  void StartMoving();
  void Explode();

  std::vector<platform::Collider*> hits_;
};

}  // namespace game
