/*
 * Spins the blade by an angle scaled with frame time and registers the patrol fields alongside its
 * own.
 */
#include "level/CircularSaw.h"

#include "platform/core/World.h"
#include "platform/data/Reflect.h"

namespace game {

void CircularSaw::onUpdate() {
  if (!renderer) return;
  const float angle = glm::radians(rotationSpeed * world().time().deltaTime);
  // Multiplying on the right turns about the blade's own z axis; 360 degrees per second over 0.05
  // seconds gives 18 degrees.
  renderer->setLocalRotation(renderer->localRotation() * glm::angleAxis(angle, platform::Vec3(0.0f, 0.0f, 1.0f)));
}

PLATFORM_REGISTER_COMPONENT(CircularSaw) {
  t.field("renderer", &CircularSaw::renderer);
  t.field("rotationSpeed", &CircularSaw::rotationSpeed);
  registerPatrolFields(t);
}

}  // namespace game
