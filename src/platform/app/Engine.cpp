#include "platform/app/Engine.h"

#include "platform/audio/AudioSystem.h"

namespace platform {

void installEngineSystems(World& world, const EngineOptions& options) {
  world.addSystem<AudioSystem>(options.audio ? AudioMode::Default : AudioMode::Silent);
}

}  // namespace platform
