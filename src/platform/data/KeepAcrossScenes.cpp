/*
 * Registers a component without fields whose creation hook passes its object to the world's
 * dontDestroyOnLoad.
 */
#include "platform/data/KeepAcrossScenes.h"

#include "platform/core/World.h"
#include "platform/data/Reflect.h"

namespace platform {

PLATFORM_REGISTER_COMPONENT(KeepAcrossScenes) {}

void KeepAcrossScenes::onCreated() { world().dontDestroyOnLoad(&gameObject()); }

}  // namespace platform
