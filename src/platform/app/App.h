#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/app/Options.h"
#include "platform/core/World.h"

namespace platform {

// What the game and the window layer plug into the program.
struct AppHooks {
  // Once the world exists, before the first scene loads (autoplay drivers and the like).
  std::function<void(World&, const AppOptions&)> setup;
  // Before every frame.
  std::function<void(World&)> beforeFrame;
  // True when the run should end (autoplay reached its level count).
  std::function<bool()> finished;
  // Runs the windowed loop; returns the exit code. Unset: the program runs headless.
  std::function<int(World&, const AppOptions&, const AppHooks&)> windowLoop;
};

// The whole program: options, store, content, world, then the control, headless or window loop.
int runApp(const std::vector<std::string>& args, const AppHooks& hooks);

}  // namespace platform
