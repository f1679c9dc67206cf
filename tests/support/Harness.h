#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "platform/app/Engine.h"
#include "platform/core/World.h"
#include "platform/data/Content.h"
#include "platform/input/Input.h"
#include "platform/store/MemoryStore.h"

namespace platform::testing {

// A headless world on the real content folder (or a fixture), with an in-memory store, a fixed
// seed and a run state of its own (the world's). One per test.
class Harness {
 public:
  explicit Harness(uint64_t seed = 1, std::filesystem::path contentRoot = Content::defaultRoot());
  ~Harness();

  // Loads a scene by name from the content folder; fails the test on a load error.
  void load(const std::string& scene);
  // Loads a scene file (a fixture under tests/fixtures); fails the test on a load error.
  void loadFile(const std::filesystem::path& file);
  static std::filesystem::path fixture(const std::string& relative);
  // A path in the temporary folder with this process's id in its name, so that tests running
  // in parallel (in this suite or another checkout's) never share a file.
  static std::filesystem::path tempPath(const std::string& name);

  // Steps whole frames at a fixed frame time.
  void step(int frames = 1, float dt = 1.0f / 60.0f);
  // Steps until the predicate holds or the frame limit passes; returns whether it held.
  template <class Pred>
  bool stepUntil(Pred pred, int maxFrames, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < maxFrames; ++i) {
      if (pred()) return true;
      step(1, dt);
    }
    return pred();
  }

  // Injected input for the next frame; positions in pixels, origin bottom-left.
  void touchDown(float x, float y) { world.input().injected().touchDown({x, y}); }
  void touchMove(float x, float y) { world.input().injected().touchMove({x, y}); }
  void touchUp(float x, float y) { world.input().injected().touchUp({x, y}); }
  void key(Key k) { world.input().injected().keyPress(k); }

  GameObject* find(const std::string& nameOrPath) const { return world.find(nameOrPath); }
  template <class T>
  T* component(const std::string& nameOrPath) const {
    GameObject* o = find(nameOrPath);
    return o ? o->getComponent<T>() : nullptr;
  }

  World world;
  Content content;
  MemoryStore store;
};

}  // namespace platform::testing
