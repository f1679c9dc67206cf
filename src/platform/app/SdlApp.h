#pragma once
#include "platform/app/App.h"

namespace platform {

// The windowed main loop: an SDL window with the GL renderer, SDL input feeding the facade,
// frame time from the clock (clamped), pause while the window has no focus, the debug overlay
// (F1 or --overlay). With --screenshot it renders offscreen when there is no display, writes
// frame --at-frame as a PNG and returns. Plug it in as AppHooks::windowLoop.
int runWindowed(World& world, const AppOptions& options, const AppHooks& hooks);

}  // namespace platform
