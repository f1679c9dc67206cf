#include "platform/app/WindowModule.h"

#include "platform/core/Log.h"

namespace platform {

int runWindowedFromModule(World& world, const AppOptions& options, const AppHooks& hooks) {
  std::string error;
  const auto* module = loadModuleTable<WindowModule>("window", error);
  if (!module) {
    Log::error("window: " + error + "; no window can open");
    return 1;
  }
  return module->runWindowed(world, options, hooks);
}

}  // namespace platform
