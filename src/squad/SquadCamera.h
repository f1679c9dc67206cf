#pragma once
#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace platform {
class CameraFollow;
}

namespace game {

class SquadFormation;

// Directs the follow camera: it backs off as the crowd spreads so the whole squad stays in view,
// and for the boss fight it rises and looks further ahead so the clash is framed whole.
class SquadCamera : public platform::Component {
 public:
  platform::CameraFollow* follow = nullptr;
  SquadFormation* formation = nullptr;
  float baseRadius = 1.0f;     // a squad this wide needs no pull-back
  float pullPerRadius = 1.8f;  // world units back per unit of squad radius beyond baseRadius
  float maxPullBack = 6.0f;
  platform::Vec3 fightOffset{0.0f, 10.0f, -9.0f};
  platform::Vec3 fightLookAhead{0.0f, 1.5f, 7.0f};

  // Shakes the view for `seconds`, `strength` world units at first and dying away.
  void Shake(float seconds, float strength);

  // The pull-back for a squad of this radius.
  float pullBackFor(float radius) const;

  void onStart() override;
  void onUpdate() override;

 private:
  platform::Vec3 runOffset_{0.0f};
  platform::Vec3 runLookAhead_{0.0f};
  float shakeSeconds_ = 0.0f, shakeStrength_ = 0.0f, shakeAge_ = -1.0f;
};

}  // namespace game
