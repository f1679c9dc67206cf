#include "platform/core/Random.h"

#include <bit>
#include <mutex>
#include <vector>

namespace platform {
namespace {
RandomStream gSource({0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x12345678u});

uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// One draw is a linear map of the 128 state bits over GF(2), so n draws are its n-th power:
// the powers 2^k are kept as 128 columns each and a skip applies those its count has bits for.
using State = std::array<uint32_t, 4>;
struct Matrix {
  std::array<State, 128> columns;
};

State transform(const Matrix& m, const State& v) {
  State out{};
  for (int i = 0; i < 128; ++i) {
    const uint32_t mask = 0u - ((v[size_t(i >> 5)] >> (i & 31)) & 1u);
    for (size_t w = 0; w < 4; ++w) out[w] ^= m.columns[size_t(i)][w] & mask;
  }
  return out;
}

// The powers up to 2^(levels - 1), built when a skip first needs them; skips on worker threads
// find what a longer skip on the calling thread built before.
const std::vector<Matrix>& powersOfTwoDraws(size_t levels) {
  static std::mutex mutex;
  static std::vector<Matrix> powers;
  const std::lock_guard lock(mutex);
  if (powers.capacity() < 64) powers.reserve(64);  // no reallocation under a reader
  if (powers.empty()) {
    Matrix one{};
    for (size_t i = 0; i < 128; ++i) {
      State unit{};
      unit[i >> 5] = 1u << (i & 31);
      RandomStream step(unit);
      step.next();
      one.columns[i] = step.state();
    }
    powers.push_back(one);
  }
  while (powers.size() < levels) {
    Matrix squared{};
    for (size_t i = 0; i < 128; ++i) squared.columns[i] = transform(powers.back(), powers.back().columns[i]);
    powers.push_back(squared);
  }
  return powers;
}
}  // namespace

void RandomStream::skip(uint64_t draws) {
  // Short skips are cheaper drawn than multiplied.
  if (draws < 256) {
    while (draws--) next();
    return;
  }
  const auto& powers = powersOfTwoDraws(size_t(std::bit_width(draws)));
  for (size_t k = 0; draws != 0; ++k, draws >>= 1)
    if (draws & 1u) s_ = transform(powers[k], s_);
}

void Random::seed(uint64_t seed) {
  const uint64_t a = splitmix(seed), b = splitmix(seed);
  gSource = RandomStream({uint32_t(a), uint32_t(a >> 32), uint32_t(b), uint32_t(b >> 32) | 1u});
}

uint32_t Random::next() { return gSource.next(); }

int Random::range(int min, int max) {
  if (max <= min) return min;
  const uint64_t span = uint64_t(int64_t(max) - int64_t(min));
  // Lemire's multiply-shift keeps the draw uniform without a modulo bias worth noticing here.
  return int(int64_t(min) + int64_t((uint64_t(next()) * span) >> 32));
}

float Random::value() { return gSource.value(); }

float Random::range(float min, float max) { return gSource.range(min, max); }

RandomStream Random::stream() { return gSource; }

void Random::resume(const RandomStream& stream) { gSource = stream; }

}  // namespace platform
