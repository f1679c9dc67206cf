#pragma once
#include <array>
#include <cstdint>

namespace platform {

// The random source's state (xoshiro128**) as a value: draws inline, for bulk work that must
// draw exactly what the same calls on Random would.
class RandomStream {
 public:
  uint32_t next() {
    const uint32_t result = rotl(s_[1] * 5, 7) * 9;
    const uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 11);
    return result;
  }
  // Uniform in [0, 1].
  float value() { return float(next() >> 8) * (1.0f / 16777215.0f); }
  // Uniform in [min, max], both ends included.
  float range(float min, float max) { return min + (max - min) * value(); }
  // The state after `draws` more draws, in time logarithmic in `draws`: a later part of the
  // sequence can be drawn without drawing what comes before it.
  void skip(uint64_t draws);

  std::array<uint32_t, 4> state() const { return s_; }
  explicit RandomStream(std::array<uint32_t, 4> state) : s_(state) {}

 private:
  static uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
  std::array<uint32_t, 4> s_;
};

}  // namespace platform
