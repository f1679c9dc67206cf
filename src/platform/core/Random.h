#pragma once
#include <array>
#include <cstdint>

#include "platform/core/RandomStream.h"

namespace platform {

// The game's one seeded random source: the same seed gives the same run.
class Random {
 public:
  static void seed(uint64_t seed);
  // Uniform in [min, max); returns min when max <= min.
  static int range(int min, int max);
  // Uniform in [min, max], both ends included.
  static float range(float min, float max);
  // Uniform in [0, 1].
  static float value();

  // The source as it stands, and the source carried on from a stream drawn from it.
  static RandomStream stream();
  static void resume(const RandomStream& stream);

 private:
  static uint32_t next();
};

}  // namespace platform
