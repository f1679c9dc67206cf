#pragma once
#include <gtest/gtest.h>

#include <string>

#include "autoplay/Autoplay.h"
#include "level/RoadManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "run/UIManager.h"
#include "support/Harness.h"

namespace game::testing {

// The real scene chain driven through injected input, as a player (or the autoplay) drives it.
class GameSession : public ::testing::Test {
 protected:
  using GameState = Corvane::UIManager::GameState;

  // Presses and releases the on-screen button bound to `method`; false when none is shown.
  bool tap(const std::string& method) {
    for (auto* button : h.world.findComponents<platform::Button>()) {
      for (const auto& binding : button->onClick.bindings) {
        if (binding.methodName != method) continue;
        const platform::Vec2 at = button->gameObject().getComponent<platform::RectTransform>()->worldRect().center();
        h.touchDown(at.x, at.y);
        h.step();
        h.touchUp(at.x, at.y);
        h.step();
        return true;
      }
    }
    return false;
  }
  bool stepUntilScene(const std::string& scene, int maxFrames = 60) {
    return h.stepUntil([&] { return h.world.sceneName() == scene; }, maxFrames);
  }
  // Loads "Main" as the loading scene does and lets its first frame run.
  void enterMain() {
    h.load("Main");
    h.step();
  }
  // The template names the road manager built, finish piece last.
  std::vector<std::string> builtRoad() {
    std::vector<std::string> names;
    for (const auto& chunk : Corvane::RoadManager::statics(h.world).instance->builtChunks())
      names.push_back(chunk.name);
    return names;
  }
  std::vector<std::string> sequenceOf(int level) {
    const auto& sequences = Corvane::RoadManager::statics(h.world).instance->levelSequences;
    std::vector<std::string> names;
    for (const auto& chunk : sequences.at(size_t(level)).chunks) names.push_back(chunk.name);
    names.push_back(Corvane::RoadManager::statics(h.world).instance->finishChunk.name);
    return names;
  }

  platform::testing::Harness h;
  Autoplay autoplay;
};

}  // namespace game::testing
