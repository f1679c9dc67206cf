#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/app/Options.h"
#include "platform/core/World.h"

namespace platform {

// What the game and the window layer plug into the program.
struct AppHooks {
  // The scene a run starts in when --scene does not name one.
  std::string firstScene;
  // The program's name and what it is, for messages, --help and --version.
  ProgramInfo program;
  // The window's title.
  std::string windowTitle;
  // The game feeds the input itself (a bot); the window's pointer and keys are not attached.
  bool drivesInput = false;
  // The run plays on an in-memory copy of the saved progress: what it changes is not saved.
  bool playOnStoreCopy = false;
  // The run keeps its store in memory: a tool's runs leave the player's progress alone.
  bool storeInMemory = false;
  // Once the world exists, before the first scene loads (input drivers and the like).
  std::function<void(World&, const AppOptions&)> setup;
  // Before every frame.
  std::function<void(World&)> beforeFrame;
  // True when the run should end (the game has played what it was asked to).
  std::function<bool()> finished;
  // The game's options, for reading a recording's command line back (--replay).
  GameOptionParser gameOptions;
  // Runs the windowed loop; returns the exit code. Unset: the program runs headless.
  std::function<int(World&, const AppOptions&, const AppHooks&)> windowLoop;
};

// The whole program from its parsed options: store, content, world, then the control, headless
// or window loop. Returns the exit code.
int runApp(AppOptions options, const AppHooks& hooks);

}  // namespace platform
