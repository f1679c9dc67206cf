#pragma once
#include <vector>

#include "platform/core/Component.h"

namespace platform {
class ParticleEffect;
}

namespace game {

// The finish line's celebration: confetti and the level-complete sound.
class FinishLine : public platform::Component {
 public:
  void PlayConfettiParticles();

  std::vector<platform::ParticleEffect*> confettis;
};

}  // namespace game
