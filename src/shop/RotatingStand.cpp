/*
 * Adds a small turn to the object's rotation each frame, scaled by frame time so that the speed
 * does not depend on the frame rate.
 */
#include "shop/RotatingStand.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/core/World.h"
#include "platform/data/Reflect.h"

namespace game {

void RotatingStand::onUpdate() {
  const float angle = glm::radians(degreesPerSecond * world().time().deltaTime);
  gameObject().setLocalRotation(glm::angleAxis(angle, platform::Vec3(0, 1, 0)) * gameObject().localRotation());
}

PLATFORM_REGISTER_COMPONENT(RotatingStand) { t.field("degreesPerSecond", &RotatingStand::degreesPerSecond); }

}  // namespace game
