/*
 * Counts each request with a positive duration and, in Emscripten builds, also passes it to the
 * browser's vibration call if the page has one.
 */
#include "platform/input/Haptics.h"

#include <atomic>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace platform::haptics {

namespace {
std::atomic<int> gRequested{0};
}

void vibrate(int milliseconds) {
  if (milliseconds <= 0) return;
  ++gRequested;
#ifdef __EMSCRIPTEN__
  EM_ASM(
      {
        if (navigator.vibrate) navigator.vibrate($0);
      },
      milliseconds);
#endif
}

int requested() { return gRequested.load(); }

}  // namespace platform::haptics
