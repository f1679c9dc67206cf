#pragma once
#include "platform/app/App.h"
#include "platform/core/Module.h"

namespace platform {

// The window back end (SDL, GL and ImGui): crowdrun_window.so.
struct WindowModule {
  ModuleHeader header{ModuleHeader::kMagic, "window"};
  // The windowed main loop (see SdlApp.h).
  int (*runWindowed)(World& world, const AppOptions& options, const AppHooks& hooks) = nullptr;
};

// Loads the window module and runs its loop. A run that wants a window has no other way to
// play: without the module it logs one line naming it and returns 1.
int runWindowedFromModule(World& world, const AppOptions& options, const AppHooks& hooks);

}  // namespace platform
