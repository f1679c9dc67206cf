/*
 * Waits in a coroutine started by onStart, so the frame loop is not blocked, then loads MainMenu
 * by name.
 */
#include "flow/SplashControl.h"

#include "platform/core/World.h"
#include "platform/data/Reflect.h"

namespace game {

PLATFORM_REGISTER_COMPONENT(SplashControl) {}

void SplashControl::onStart() { startRoutine(OpenMenuLater()); }

platform::Routine SplashControl::OpenMenuLater() {
  co_await platform::WaitSeconds{kSplashSeconds};
  world().loadScene("MainMenu");
}

}  // namespace game
