#pragma once
#include "platform/core/Component.h"

namespace game {

// A tower blocking the road: each runner contact while armed is one hit (re-armed 0.3 s later
// while the fight is on); the third hit removes it and the wall part of its road piece.
class TruControl : public platform::Component {
 public:
  static constexpr float kShrink = 0.6f;
  static constexpr float kFallDelay = 0.3f;

  void onUpdate() override;
  void onContactStay(const platform::Collision& collision) override;

  bool isAttack = true;
  float timerAttack = 0.0f;
  float MaxTimerAttack = 0.3f;
  int hpTower = 3;

 private:
  void Fall();
};

}  // namespace game
