// A scene file: loaded, then stepped a few frames when it loads.
#include "FuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzWorld fuzz;
  const auto file = fuzz.write("scene.json", data, size);
  fuzz.withWorld([&](platform::World& world) {
    if (fuzz.content.buildSceneFile(world, file).empty()) {
      for (int i = 0; i < 3; ++i) world.step(1.0f / 60.0f);
    }
  });
  return 0;
}
