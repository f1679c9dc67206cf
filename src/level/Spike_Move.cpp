/*
 * Keeps an object patrolling as an endless chain of tweens: onStart puts it at the first end and
 * aims it at the second, and each finished leg flips the target and starts the next.
 */
#include "level/Spike_Move.h"

#include "platform/data/Reflect.h"
#include "platform/tween/Tweens.h"

namespace Corvane {

platform::Vec3 VectorExtension::With(const platform::Vec3& original, std::optional<float> x, std::optional<float> y,
                                     std::optional<float> z) {
  return {x.value_or(original.x), y.value_or(original.y), z.value_or(original.z)};
}

}  // namespace Corvane

namespace game {

void SidePatrol::onStart() {
  platform::GameObject& self = gameObject();
  self.setPosition(Corvane::VectorExtension::With(self.position(), minMaxX.x));
  targetPosition = Corvane::VectorExtension::With(self.position(), minMaxX.y);
  startLeg();
}

void SidePatrol::startLeg() {
  platform::tweenPosition(gameObject(), targetPosition, patrolDuration)
      .setEase(platform::Ease::Linear)
      .onComplete([this] { turnBack(); });
}

// With minMaxX (-2, 3) the target's x runs 3, -2, 3 and so on; y and z keep their values from
// onStart.
void SidePatrol::turnBack() {
  // Exact comparison holds: the stored target is always one of the two configured values.
  targetPosition.x = targetPosition.x == minMaxX.x ? minMaxX.y : minMaxX.x;
  startLeg();
}

PLATFORM_REGISTER_COMPONENT(Spike_Move) { registerPatrolFields(t); }

}  // namespace game
