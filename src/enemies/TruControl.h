#pragma once
#include "platform/core/Component.h"

namespace game {

// A tower blocking the road inside its own road piece. Runners pressing against it deal one
// hit per contact at most every MaxTimerAttack seconds (re-arming only while the fight flag
// IS_ARC_ARROUND is set); each hit shrinks it, and the third removes it together with the
// piece's second child and sends the runners running again.
class TruControl : public platform::Component {
 public:
  static constexpr float kShrinkPerHit = 0.6f;
  static constexpr float kFallDelay = 0.3f;
  static constexpr const char* kTowerChunk = "EnemyChunkTower(Clone)";

  bool isAttack = true;
  float timerAttack = 0.0f;
  float MaxTimerAttack = 0.3f;  // fixed
  int hpTower = 3;              // fixed initial value

  void onUpdate() override;
  void onContactStay(const platform::Collision& collision) override;

 private:
  void takeHit();
  void fall();
  platform::GameObject* towerChunk() const;
};

}  // namespace game
