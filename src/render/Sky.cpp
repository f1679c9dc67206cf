/*
 * Copies the target's position on each update; without a target the object stays put.
 */
#include "render/Sky.h"

#include "platform/data/Reflect.h"

namespace game {

PLATFORM_REGISTER_COMPONENT(Sky) { t.field("target", &Sky::target); }

void Sky::onUpdate() {
  if (target) gameObject().setPosition(target->position());
}

}  // namespace game
