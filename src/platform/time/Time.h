#pragma once
#include <cstdint>

namespace platform {

// Frame and game time in seconds. Game time is the sum of frame times.
struct Time {
  float deltaTime = 0.0f;
  double time = 0.0;
  float fixedDeltaTime = 1.0f / 50.0f;
  uint64_t frameCount = 0;
  // The longest frame the game ever sees; longer ones are clamped.
  static constexpr float kMaxFrame = 0.1f;
};

}  // namespace platform
