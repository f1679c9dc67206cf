#pragma once
#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/gfx/DrawList.h"

namespace platform {

// The view the scene is drawn from: its object's position, looking along its forward (+z).
// The first enabled camera found is the one drawn; it also sets the sky and the fog.
class Camera final : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 300.0f;
  Vec4 skyTop{0.24f, 0.62f, 1.0f, 1.0f};
  Vec4 skyHorizon{0.72f, 0.9f, 1.0f, 1.0f};
  float fogStart = 45.0f;
  float fogEnd = 160.0f;

  CameraView view(glm::ivec2 viewport) const;
  void applyTo(Environment& environment) const;
};

}  // namespace platform
