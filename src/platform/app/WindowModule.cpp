/*
 * Loads the window module by name and hands the whole run to the function in its table, returning
 * that function's code.
 */
#include "platform/app/WindowModule.h"

#include "platform/core/Log.h"

namespace platform {

int runWindowedFromModule(World& world, const AppOptions& options, const AppHooks& hooks) {
  const auto module = loadModuleTable<WindowModule>("window");
  if (!module) {
    Log::error("window: " + module.error() + "; no window can open");
    return 1;
  }
  return (*module)->runWindowed(world, options, hooks);
}

}  // namespace platform
