#include "platform/app/MainLoop.h"

#include <utility>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace platform {
namespace {
bool gContinues = false;

std::vector<std::shared_ptr<void>>& kept() {
  static std::vector<std::shared_ptr<void>> states;
  return states;
}

#ifdef __EMSCRIPTEN__
std::function<bool()> gFrame;

void browserFrame() {
  if (!gFrame()) emscripten_cancel_main_loop();
}
#endif
}  // namespace

void runMainLoop(std::function<bool()> frame) {
#ifdef __EMSCRIPTEN__
  gFrame = std::move(frame);
  // 0 fps: paced by requestAnimationFrame. No simulated infinite loop: this returns, and so
  // does main; the frames' state is on the heap (keepForMainLoop).
  emscripten_set_main_loop(browserFrame, 0, 0);
  gContinues = true;
#else
  while (frame()) {
  }
#endif
}

bool mainLoopContinues() { return gContinues; }

void keepForMainLoop(std::shared_ptr<void> state) { kept().push_back(std::move(state)); }

}  // namespace platform
