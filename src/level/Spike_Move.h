#pragma once
#include <optional>

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/data/Registry.h"

namespace Corvane {

struct VectorExtension {
  // `original` with each given component replaced.
  static platform::Vec3 With(const platform::Vec3& original, std::optional<float> x = std::nullopt,
                             std::optional<float> y = std::nullopt, std::optional<float> z = std::nullopt);
};

}  // namespace Corvane

namespace game {

// Sends its object back and forth between two world x positions for as long as it exists, each
// leg a linear position tween of patrolDuration seconds whatever its length. Runners die on the
// obstacle's collider through their own tests; the patrol itself touches nothing else.
class SidePatrol : public platform::Component {
 public:
  platform::Vec2 minMaxX{0.0f};  // starting end, other end (world x)
  float patrolDuration = 1.0f;
  platform::Vec3 targetPosition{0.0f};  // end of the leg under way

  void onStart() override;

 private:
  void startLeg();
  void turnBack();
};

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
