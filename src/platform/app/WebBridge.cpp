/*
 * Lets the browser page send command lines to the running world and hear about each frame shown.
 * attachWebBridge fills one global bridge, and crowdrun_control then passes each line to the
 * Control it holds. Until then a command gets a JSON error.
 */
#include "platform/app/WebBridge.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <memory>
#include <string>

#include "platform/app/Control.h"
#include "platform/core/Services.h"

namespace platform {
namespace {
constexpr float kStepFrame = 1.0f / 60.0f;

struct Bridge {
  World* world = nullptr;
  std::unique_ptr<Control> control;
  std::function<void(bool)> setDrawing;
  // Held here so that the pointer handed to the page outlives the call.
  std::string answer;
};
Bridge gBridge;
}  // namespace

void attachWebBridge(World& world, std::function<void(World&)> beforeFrame, std::function<void(bool)> setDrawing) {
  gBridge.world = &world;
  gBridge.setDrawing = std::move(setDrawing);
  gBridge.control = std::make_unique<Control>(world, Services::of(world).store(), kStepFrame);
  gBridge.control->beforeFrame = std::move(beforeFrame);
}

void notifyFramePresented(const World& world, float updateMs, float renderMs) {
  // JavaScript numbers are doubles, so the frame count crosses as one, exact up to 2^53.
  EM_ASM(
      {
        if (Module.onFrame) Module.onFrame($0, $1, $2);
      },
      double(world.time().frameCount), updateMs, renderMs);
}

}  // namespace platform

// The answer stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* crowdrun_control(const char* line) {
  using platform::gBridge;
  if (!gBridge.control) return R"({"ok":false,"error":"the game is not running yet"})";
  const std::string command = line ? line : "";
  // Injected touches and keys reach the game only while it listens to them.
  if (command.rfind("touch", 0) == 0 || command.rfind("key", 0) == 0) gBridge.world->input().setSource(nullptr);
  bool quit = false;
  gBridge.setDrawing(false);
  gBridge.answer = gBridge.control->handle(command, quit);
  gBridge.setDrawing(true);
  // The main loop sees the request when its next frame starts, so this call still answers.
  if (quit) gBridge.world->requestQuit();
  return gBridge.answer.c_str();
}
#endif
