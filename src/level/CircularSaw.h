#pragma once
#include "level/Spike_Move.h"

namespace game {

// A saw blade patrolling across the road; the blade spins about its forward axis.
class CircularSaw : public SidePatrol {
 public:
  platform::GameObject* renderer = nullptr;  // the blade's visual part
  float rotationSpeed = 360.0f;              // degrees per second

  void onUpdate() override;
};

}  // namespace game
