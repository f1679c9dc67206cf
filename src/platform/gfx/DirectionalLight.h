#pragma once
#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/gfx/DrawList.h"

namespace platform {

// The scene's sun: light travels along its object's forward. The first enabled one counts.
class DirectionalLight final : public Component {
 public:
  Vec4 color{1.0f, 0.97f, 0.92f, 1.0f};
  float intensity = 1.0f;
  Vec4 ambient{0.52f, 0.56f, 0.68f, 1.0f};

  void applyTo(Environment& environment) const;
};

}  // namespace platform
