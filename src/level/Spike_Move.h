#pragma once
#include <optional>

#include "level/SidePatrol.h"
#include "platform/core/Component.h"
#include "platform/data/Registry.h"
#include "platform/math/Math.h"

namespace Corvane {

struct VectorExtension {
  // `original` with each given component replaced.
  static platform::Vec3 With(const platform::Vec3& original, std::optional<float> x = std::nullopt,
                             std::optional<float> y = std::nullopt, std::optional<float> z = std::nullopt);
};

}  // namespace Corvane

namespace game {

// The patrol's fields and checks, for each registered component that patrols.
template <class T>
void registerPatrolFields(platform::TypeBuilder<T>& t) {
  t.template field<platform::Vec2>("minMaxX", &T::minMaxX);
  t.template field<float>("patrolDuration", &T::patrolDuration);
  t.template field<platform::Vec3>("targetPosition", &T::targetPosition);
  t.check(
      [](const T& p) -> std::string { return p.patrolDuration < 0.0f ? "patrolDuration must not be negative" : ""; });
}

// A spike block on the road: nothing but the patrol.
class Spike_Move : public SidePatrol {};

}  // namespace game
