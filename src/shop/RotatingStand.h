#pragma once
#include "platform/core/Component.h"

namespace game {

// Turns its object around the world up axis, for preview models on display.
class RotatingStand : public platform::Component {
 public:
  float degreesPerSecond = 45.0f;

  void onUpdate() override;
};

}  // namespace game
