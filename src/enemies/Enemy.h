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

enum class TYPE_ENEMY { NORMAL = 0, GUN = 1, TOWER = 2 };

// A hostile figure on the road: it chases one runner no other enemy has picked and dies with
// it; fitted with a gun it shoots homing bullets at the squad every MaxTimerFire seconds from
// farther away. A TOWER never chases.
class Enemy : public platform::Component {
 public:
  static constexpr float kReach = 1.0f;

  void onStart() override;
  void onUpdate() override;

  TYPE_ENEMY typeEnemy = TYPE_ENEMY::NORMAL;
  platform::LayerMask runnersLayer;
  float detectionDistance = 5.0f;
  platform::Ref<Runner> targetRunner;
  float moveSpeed = 6.0f;
  platform::Animator* animator = nullptr;
  bool isEnemyGun = false;
  platform::TemplateRef BulletGunEnemy;
  platform::GameObject* PointShooter = nullptr;
  float bulletSpeed = 10.0f;
  float detectionDistanceGun = 40.0f;
  bool isShooting = false;
  float offPrecision = 2.0f;
  platform::Ref<platform::GameObject> mRunner;
  float timerFire = 0.0f;
  float MaxTimerFire = 3.0f;

 private:
  void GunStep();
  void Fire(platform::GameObject& at);
  void FindTargetRunner();
  void AttackRunner();
  void StartMoving();
  void Explode();
  void Face(const platform::Vec3& point);

  std::vector<platform::Collider*> hits_;
};

}  // namespace game
