#pragma once
#include "platform/core/Component.h"
#include "platform/gfx/DrawList.h"

namespace platform {

// How the particles of the ParticleEffect on the same object are drawn: round sparks and
// coins, or spinning paper squares for confetti. Without one they are discs.
class ParticleLook final : public Component {
 public:
  SpriteShape shape = SpriteShape::Disc;
  float spin = 0.0f;  // radians per second of age
};

}  // namespace platform
