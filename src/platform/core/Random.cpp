#include "platform/core/Random.h"

namespace platform {
namespace {
uint32_t s[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x12345678u};
uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

void Random::seed(uint64_t seed) {
  uint64_t a = splitmix(seed), b = splitmix(seed);
  s[0] = uint32_t(a);
  s[1] = uint32_t(a >> 32);
  s[2] = uint32_t(b);
  s[3] = uint32_t(b >> 32) | 1u;
}

uint32_t Random::next() {
  const uint32_t result = rotl(s[1] * 5, 7) * 9;
  const uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = rotl(s[3], 11);
  return result;
}

int Random::range(int min, int max) {
  if (max <= min) return min;
  const uint64_t span = uint64_t(int64_t(max) - int64_t(min));
  // Lemire's multiply-shift keeps the draw uniform without a modulo bias worth noticing here.
  return int(int64_t(min) + int64_t((uint64_t(next()) * span) >> 32));
}

float Random::value() { return float(next() >> 8) * (1.0f / 16777215.0f); }

float Random::range(float min, float max) { return min + (max - min) * value(); }

}  // namespace platform
