#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/AdConfig.h"

namespace platform {

// The engine's part of the command line; the game adds its own options through a parser.
struct AppOptions {
  bool headless = false;
  bool control = false;
  bool overlay = false;
  int64_t frames = -1;  // stop after this many frames (-1: no limit)
  uint64_t seed = 1;
  std::string dataDir;            // "" for the default user data folder
  std::string contentDir;         // "" to let the asset locator find the content
  std::string scene;              // "" for the first scene of the chain
  std::string screenshot;         // PNG to write
  std::string cloud;              // "" for the content's setting, "embedded" or a server URL
  std::string record;             // --record: the recording to write
  std::string replay;             // --replay: the recording to play back headless
  std::string bugReport;          // --bug-report: the folder for the recording, a store copy, the log
  std::vector<std::string> args;  // the command line as given, for the recording
  int64_t atFrame = 1;
  bool drawEveryFrame = false;  // a screenshot run draws the frames before its shot too
  int windowWidth = 720;
  int windowHeight = 1280;
  AdOverrides ads;  // --ads: "off" or key=value,...
};

// The engine's options, for the usage line the game prints after its program name and options.
extern const char* const kUsage;

// The game's options: called with an option the engine does not know at args[i]; takes it (and
// its value, advancing i) and returns true, or returns false when it is not the game's either.
// A bad value sets error (one line).
using GameOptionParser = std::function<bool(const std::vector<std::string>& args, size_t& i, std::string& error)>;

// Parses argv; on a wrong option or value returns nullopt and sets error to one line.
std::optional<AppOptions> parseOptions(const std::vector<std::string>& args, std::string& error,
                                       const GameOptionParser& game = {});

}  // namespace platform
