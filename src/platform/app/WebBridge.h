#pragma once
#include <functional>

#include "platform/core/World.h"

namespace platform {

// The browser page's way into the running game (built only for the web):
//   crowdrun.control("get Squad Transform position") answers like a --control line. Touch and
//   key commands take the input over from the page's own until the next real press.
// `beforeFrame` runs before each frame a `step` command plays, as in --control; `setDrawing`
// turns drawing off while they play (the page's next frame shows where they ended).
void attachWebBridge(World& world, std::function<void(World&)> beforeFrame, std::function<void(bool)> setDrawing);
// After each frame on the canvas: the first one ends the page's loading screen; the timings
// (ms) feed the page's frame figures.
void notifyFramePresented(const World& world, float updateMs, float renderMs);

}  // namespace platform
