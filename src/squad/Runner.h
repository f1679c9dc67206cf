#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/data/Values.h"
#include "platform/gfx/SkinnedMeshRenderer.h"

namespace platform {
class Animator;
class Collider;
class ParticleEffect;
class Renderer;
class SkinnedMeshRenderer;
}  // namespace platform

namespace game {

// One crowd member: follows the squad-wide animation, dies on obstacles, reports finish and
// tower contacts through the shared flags, and returns itself to the pool 1.5 s after death.
class Runner : public platform::Component {
 public:
  Runner();
  // Values of the animator's integer parameter "State".
  static constexpr int kStateIdle = 0;
  static constexpr int kStateRun = 1;
  static constexpr int kStateAttack = 111;
  static constexpr int kStateWin = 112;
  static constexpr float kHideDelay = 1.5f;
  static constexpr float kObstacleRadius = 0.1f;
  static constexpr float kCoinStep = 0.04f;  // per frame, not scaled by frame time

  platform::Animator* animator = nullptr;
  platform::Collider* mCollider = nullptr;
  platform::Renderer* mRenderer = nullptr;
  platform::ParticleEffect* explodeParticles = nullptr;
  platform::ParticleEffect* DieParticles = nullptr;
  platform::ParticleEffect* EnemyGunParticles = nullptr;
  bool targeted = false;
  platform::LayerMask obstaclesLayer;
  bool isContainerBoss = false;
  platform::GameObject* RunnersParent = nullptr;
  platform::GameObject* RunnersParentTemp = nullptr;
  platform::SkinnedMeshRenderer* skinned = nullptr;
  std::vector<std::string> listMaterialPlayer;  // one material name per player skin
  platform::GameObject* CoinFlyWin = nullptr;
  bool isCoinFlyWin = false;
  platform::Vec3 posCoinWinRunner{0.0f};

  static constexpr float kPopFrom = 0.15f;  // share of full size a popping body starts at

  // The body springs up from small over `seconds` (colliders and the coin keep their place).
  void PopIn(float seconds);
  void StartRunning();
  void StopRunning();
  void StartAttacking();
  void StartWin();
  void SetAsTarget();
  bool IsTargeted() const;
  void Explode();
  void ExplodeBoss();
  void ExplodeEnemyGun();

  // The value last written to "State" (also without an animator).
  int animationState() const { return state_; }
  // A hide routine is pending.
  bool hidePending() const { return hideRoutine_ != 0; }

  void onStart() override;
  void onUpdate() override;
  void onContactStay(const platform::Collision& collision) override;
  void onContactEnd(const platform::Collision& collision) override;

 private:
  void setState(int state);
  void findParents();
  void DetectObstacles();
  void AddOneRunner();
  void die(platform::ParticleEffect* effect);
  void DestroyRunnerNew();
  platform::Routine waitHideRunner();
  void moveCoin();

  void animatePop(float dt);

  int state_ = kStateIdle;
  platform::Vec3 bodyScale_{0.0f};
  float popAge_ = -1.0f;
  float popSeconds_ = 0.0f;
  uint64_t hideRoutine_ = 0;
  std::vector<platform::Collider*> hits_;
};

}  // namespace game
