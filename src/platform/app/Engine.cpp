#include "platform/app/Engine.h"

namespace platform {

void installEngineSystems(World& /*world*/, const EngineOptions& /*options*/) {}

}  // namespace platform
