#pragma once
#include <functional>
#include <memory>

namespace platform {

// Calls `frame` until it returns false. On the desktop that is a plain loop, which returns when
// it ends. In the browser the page owns the loop: this starts it (`frame` then runs once per
// animation frame) and returns at once, and the program returns from main while the frames go
// on. mainLoopContinues() says so; what the frames use is handed to keepForMainLoop then, instead
// of going with its caller.
void runMainLoop(std::function<bool()> frame);
bool mainLoopContinues();
// Keeps `state` for the rest of the page's life.
void keepForMainLoop(std::shared_ptr<void> state);

}  // namespace platform
