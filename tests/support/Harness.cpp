#include "support/Harness.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Services.h"
#include "platform/time/WallClock.h"

namespace platform::testing {

Harness::Harness(uint64_t seed, std::filesystem::path contentRoot) : content(std::move(contentRoot)) {
  // As the program's start does.
  installLibraryAllocators();
  WallClock::reset();
  Log::clear();
  Log::setEchoToStderr(false);
  Random::seed(seed);
  Services::of(world).setStore(&store);
  Content::setCurrent(&content);
  if (auto err = content.loadLayers(); !err.empty()) ADD_FAILURE() << err;
  content.attachTo(world);
  installEngineSystems(world, EngineOptions{});
}

Harness::~Harness() {
  if (Content::current() == &content) Content::setCurrent(nullptr);
}

void Harness::load(const std::string& scene) {
  const std::string err = world.loadSceneNow(scene);
  ASSERT_EQ(err, "") << "loading scene " << scene;
}

void Harness::loadFile(const std::filesystem::path& file) {
  const std::string err = content.buildSceneFile(world, file);
  ASSERT_EQ(err, "") << "loading " << file;
}

std::filesystem::path Harness::fixture(const std::string& relative) {
  return std::filesystem::path(CROWDRUN_SOURCE_DIR) / "tests" / "fixtures" / relative;
}

std::filesystem::path Harness::tempPath(const std::string& name) {
  const std::filesystem::path plain(name);
  // In process 42 "save.json" becomes "save-42.json"; the extension stays last.
  return std::filesystem::temp_directory_path() /
         (plain.stem().string() + "-" + std::to_string(::getpid()) + plain.extension().string());
}

void Harness::step(int frames, float dt) {
  for (int i = 0; i < frames; ++i) world.step(dt);
}

}  // namespace platform::testing
