#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The command line of the game executable.
struct AppOptions {
  bool headless = false;
  bool autoplay = false;
  bool control = false;
  bool overlay = false;
  int levels = 0;                // stop after this many level ends (0: no limit)
  int64_t frames = -1;           // stop after this many frames (-1: no limit)
  uint64_t seed = 1;
  std::string dataDir;           // "" for the default user data folder
  std::string scene;             // "" for the first scene of the chain
  std::string screenshot;        // PNG to write
  std::string cloud;             // "" for the content's setting, "embedded" or a server URL
  int64_t atFrame = 1;
  int windowWidth = 720;
  int windowHeight = 1280;
};

extern const char* const kUsage;

// Parses argv; on a wrong option or value returns nullopt and sets error to one line.
std::optional<AppOptions> parseOptions(const std::vector<std::string>& args, std::string& error);

}  // namespace platform
