#include "platform/app/MainLoop.h"

#ifdef __EMSCRIPTEN__
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <emscripten.h>
#include <emscripten/stack.h>
#endif

namespace platform {

#ifdef __EMSCRIPTEN__
namespace {
std::function<bool()> gFrame;
constexpr uint32_t kStackGuard = 0x5eedf00d;
const volatile uint32_t* gStackGuard = nullptr;

// emscripten_set_main_loop leaves main() by throwing "unwind". On its way out the throw passes
// the invoke_ wrappers of every call that may throw a C++ exception (-fexceptions), and each
// sets the stack pointer back to where it was on entry, so the frames of runMainLoop's callers,
// which every frame still uses, would be handed out again to the next call (emscripten pull
// request 14592). Once the throw is out of main (postRun comes right after), the stack pointer
// goes back below them.
// clang-format off
EM_JS(void, keepStackAbove, (uintptr_t stackPointer), {
  addOnPostRun(() => stackRestore(stackPointer));
});
// clang-format on

void browserFrame() {
  if (*gStackGuard != kStackGuard) {
    std::fputs("app: the main loop's caller frames were overwritten; stopping\n", stderr);
    std::abort();
  }
  if (!gFrame()) emscripten_cancel_main_loop();
}
}  // namespace

void runMainLoop(std::function<bool()> frame) {
  gFrame = std::move(frame);
  const volatile uint32_t guard = kStackGuard;
  gStackGuard = &guard;
  keepStackAbove(emscripten_stack_get_current());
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
