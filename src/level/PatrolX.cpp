/*
 * Moves an object back and forth along x through a chain of linear tweens, and spins the saw
 * blade. onStart puts the object at minMaxX.x and aims it at minMaxX.y; StartLeg runs one tween
 * whose completion calls NextLeg, which flips the target and starts the next. targetPosition is
 * the state the legs share.
 */
#include "level/PatrolX.h"

#include "level/VectorExtension.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/tween/Tweens.h"

namespace game {

namespace {

// Templated on the component type so that both registrations bind the shared patrol fields through
// their own type.
template <class T>
void patrolFields(platform::TypeBuilder<T>& t) {
  t.template field<platform::Vec2>("minMaxX", &T::minMaxX);
  t.template field<float>("patrolDuration", &T::patrolDuration);
  t.template field<platform::Vec3>("targetPosition", &T::targetPosition);
  t.check([](const T& p) -> std::string { return p.patrolDuration < 0.0f ? "patrolDuration must not be negative" : ""; });
}

}  // namespace

PLATFORM_REGISTER_COMPONENT(CircularSaw) {
  patrolFields(t);
  t.field("renderer", &CircularSaw::renderer);
  t.field("rotationSpeed", &CircularSaw::rotationSpeed);
}

PLATFORM_REGISTER_COMPONENT(Spike_Move) { patrolFields(t); }

void PatrolX::onStart() {
  platform::GameObject& self = gameObject();
  self.setPosition(Corvane::VectorExtension::With(self.position(), minMaxX.x));
  targetPosition = Corvane::VectorExtension::With(self.position(), minMaxX.y);
  StartLeg();
}

void PatrolX::StartLeg() {
  platform::tweenPosition(gameObject(), targetPosition, patrolDuration).setEase(platform::Ease::Linear).onComplete([this] {
    NextLeg();
  });
}

// With minMaxX of (-2, 2), a target of 2 becomes -2 and then 2 again; y and z keep the values set
// in onStart.
void PatrolX::NextLeg() {
  // Exact comparison holds: the target is always one of the two configured values.
  targetPosition.x = targetPosition.x == minMaxX.x ? minMaxX.y : minMaxX.x;
  StartLeg();
}

void CircularSaw::onUpdate() {
  if (!renderer) return;
  const float angle = glm::radians(rotationSpeed * world().time().deltaTime);
  // Multiplying on the left turns the blade about the fixed z axis rather than its own, however it
  // is tilted.
  renderer->setRotation(glm::angleAxis(angle, platform::Vec3(0, 0, 1)) * renderer->rotation());
}

}  // namespace game
