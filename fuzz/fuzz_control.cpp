// --control lines against the game scene; the world lives on across inputs, as in a session.
#include <cstdlib>
#include <sstream>
#include <string>

#include "FuzzWorld.h"
#include "platform/app/Control.h"

namespace {
constexpr long kMaxStep = 90;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzWorld fuzz;
  static platform::World* world = [] {
    auto* w = new platform::World;
    platform::Services::of(*w).setStore(&fuzz.store);
    fuzz.content.attachTo(*w);
    platform::installEngineSystems(*w, platform::EngineOptions{});
    w->loadSceneNow("Main");
    return w;
  }();
  static platform::Control control(*world, fuzz.store);
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  bool quit = false;
  for (std::string line; std::getline(lines, line) && !quit;) {
    // Steps of many frames reach what a bad line does to the frames after it (a field left
    // broken); beyond a second or two they only slow the search down.
    if (line.rfind("step ", 0) == 0) {
      char* end = nullptr;
      const long frames = std::strtol(line.c_str() + 5, &end, 10);
      if (end && *end == '\0' && frames > kMaxStep) line = "step " + std::to_string(kMaxStep);
    }
    control.handle(line, quit);
  }
  platform::Log::clear();
  return 0;
}
