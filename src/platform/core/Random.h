#pragma once
#include <cstdint>

namespace platform {

// The game's one seeded random source (xoshiro128**): the same seed gives the same run.
class Random {
 public:
  static void seed(uint64_t seed);
  // Uniform in [min, max); returns min when max <= min.
  static int range(int min, int max);
  // Uniform in [min, max], both ends included.
  static float range(float min, float max);
  // Uniform in [0, 1].
  static float value();

 private:
  static uint32_t next();
};

}  // namespace platform
