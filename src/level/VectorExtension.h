/*
 * Copies a vector with chosen components swapped; an omitted argument keeps the original's value,
 * so With((1, 2, 3), 5) gives (5, 2, 3).
 */
#pragma once
#include <optional>

#include "platform/core/Math.h"

namespace Corvane {

class VectorExtension {
 public:
  // original with each given component replaced.
  static platform::Vec3 With(const platform::Vec3& original, std::optional<float> x = std::nullopt,
                             std::optional<float> y = std::nullopt, std::optional<float> z = std::nullopt) {
    return {x.value_or(original.x), y.value_or(original.y), z.value_or(original.z)};
  }
};

}  // namespace Corvane
