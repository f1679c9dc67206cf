#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace game {

// Moves its object back and forth between two world x positions, each leg a linear tween of
// patrolDuration seconds, for as long as it exists.
class PatrolX : public platform::Component {
 public:
  void onStart() override;

  platform::Vec2 minMaxX{0.0f};  // first: the starting end, second: the other end
  float patrolDuration = 1.0f;
  platform::Vec3 targetPosition{0.0f};

 private:
  void StartLeg();
  void NextLeg();
};

// A circular saw: patrols and spins its blade.
class CircularSaw : public PatrolX {
 public:
  void onUpdate() override;

  platform::GameObject* renderer = nullptr;
  float rotationSpeed = 360.0f;  // degrees per second
};

// A spike block that patrols.
class Spike_Move : public PatrolX {};

}  // namespace game
