// --control lines against the game scene; the world lives on across inputs, as in a session.
#include <sstream>

#include "FuzzWorld.h"
#include "platform/app/Control.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzWorld fuzz;
  static platform::World* world = [] {
    auto* w = new platform::World;
    fuzz.content.attachTo(*w);
    platform::installEngineSystems(*w, platform::EngineOptions{});
    w->loadSceneNow("Main");
    return w;
  }();
  static platform::Control control(*world, fuzz.store);
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  bool quit = false;
  for (std::string line; std::getline(lines, line) && !quit;) {
    // Long steps only slow the search down.
    if (line.rfind("step", 0) == 0 && line.size() > 6) continue;
    control.handle(line, quit);
  }
  platform::Log::clear();
  return 0;
}
