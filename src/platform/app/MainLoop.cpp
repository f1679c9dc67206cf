#include "platform/app/MainLoop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace platform {

#ifdef __EMSCRIPTEN__
namespace {
std::function<bool()> gFrame;

void browserFrame() {
  if (!gFrame()) emscripten_cancel_main_loop();
}
}  // namespace

void runMainLoop(std::function<bool()> frame) {
  gFrame = std::move(frame);
  // 0 fps: paced by requestAnimationFrame. Simulating an infinite loop keeps the caller's stack.
  emscripten_set_main_loop(browserFrame, 0, 1);
}
#else
void runMainLoop(std::function<bool()> frame) {
  while (frame()) {
  }
}
#endif

}  // namespace platform
