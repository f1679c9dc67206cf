#pragma once
#include "platform/core/World.h"

namespace platform {

struct EngineOptions {
  bool headless = true;
  bool audio = false;  // open an audio device (else silent sources)
  bool render = true;  // false: a simulation that draws nothing, not even a counted frame
};

// Adds the engine's systems (physics, UI, tweens, animation, audio, rendering) to a world in
// the order the frame needs them.
void installEngineSystems(World& world, const EngineOptions& options);

}  // namespace platform
