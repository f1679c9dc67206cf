#pragma once
#include <algorithm>
#include <cstdint>

namespace Corvane {

// Coin sums and products are worked in 64 bits and held at the ends of the stored int's range:
// a reward near the top leaves the balance at the top instead of wrapping it negative.
constexpr int32_t saturatedCoins(int64_t value) {
  return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace Corvane
