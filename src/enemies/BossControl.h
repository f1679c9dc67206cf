#pragma once
#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace platform {
class GameObject;
class Image;
class Animator;
class ParticleEffect;
}  // namespace platform

namespace game {

// A boss figure: while the fight is on it alternates between ready (at most 2 s) and resting
// (1.2 s); each strike while ready kills one runner inside its trigger and costs it a hit point.
class BossControl : public platform::Component {
 public:
  void onStart() override;
  void onUpdate() override;
  void onTriggerStay(const platform::Collision& collision) override;

  int countRunnerDie = 0;
  platform::Image* Current_HP_Img = nullptr;
  float hpBoss = 10.0f;
  float MaxHP = 10.0f;
  bool isDie = false;
  bool isAttack = true;
  float timerAttack = 0.0f;
  float MaxTimerAttack = 1.2f;
  float timerUnAttack = 0.0f;
  float MaxTimerUnAttack = 2.0f;
  platform::Animator* animator = nullptr;
  // The hit-point bar hangs over this point (above the head) wherever the boss is on screen.
  platform::GameObject* hpAnchor = nullptr;
  // Swung down through swingAngle degrees (about x) at each strike, raised again over the rest.
  platform::GameObject* weaponArm = nullptr;
  float swingAngle = 80.0f;
  float swingSeconds = 0.18f;
  // The defeat the player sees: `look` staggers, falls back and bursts into `defeatBurst`, with
  // the defeat sound and a camera shake, while the level-complete panel comes in.
  platform::GameObject* look = nullptr;
  platform::ParticleEffect* defeatBurst = nullptr;
  static constexpr float kStaggerSeconds = 0.5f, kFallSeconds = 0.4f, kShrinkSeconds = 0.12f;
  static constexpr float kBurstAt = kStaggerSeconds + kFallSeconds;
  // The emptied bar stays up this long after the last strike.
  static constexpr float kBarAfterDeath = 0.4f;
  static constexpr float kBarTopClear = 250.0f;
  static constexpr float kShakeSeconds = 0.4f, kShakeStrength = 0.35f;

  // Where the bar's pivot goes for a screen point (pixels, origin top-left), in canvas units
  // from the top-left corner; never higher than kBarTopClear below the top.
  static platform::Vec2 barPosition(platform::Vec2 screenPoint, float canvasScale);

 private:
  void RunFightTimers();
  void Die();
  void StrikeRunner(const platform::Collision& collision);
  void SetBar(float fraction);
  void ShowBar();
  void Trigger(const char* name);
  void PlaceBar();
  void Swing(float dt);
  void PlayDefeat(float dt);
  bool BarShown() const;

  platform::Quat armRest_{1.0f, 0.0f, 0.0f, 0.0f};
  float swingAge_ = -1.0f;
  float defeatAge_ = -1.0f;  // seconds since the last strike, -1 while alive
  bool burst_ = false;
  platform::Quat lookRest_{1.0f, 0.0f, 0.0f, 0.0f};
  platform::Vec3 lookScale_{1.0f};
};

}  // namespace game
