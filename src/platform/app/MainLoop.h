#pragma once
#include <functional>

namespace platform {

// Calls `frame` until it returns false. On the desktop that is a plain loop that returns. In the
// browser the page owns the loop: `frame` runs once per animation frame and this never returns
// to its caller, whose stack frame (and everything on it) stays alive for the frames.
void runMainLoop(std::function<bool()> frame);

}  // namespace platform
