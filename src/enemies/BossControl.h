#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {
class GameObject;
class Image;
class Animator;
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

  // Where the bar's pivot goes for a screen point (pixels, origin top-left), in canvas units
  // from the top-left corner.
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

  platform::Quat armRest_{1.0f, 0.0f, 0.0f, 0.0f};
  float swingAge_ = -1.0f;
};

}  // namespace game
