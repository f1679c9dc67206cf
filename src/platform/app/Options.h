#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/AdConfig.h"

namespace CLI {
class App;
}

namespace platform {

// The engine's part of the command line; the game adds its own options to the same parser.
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
  std::string logLevel;           // --log-level / --verbose: "" shows warnings and errors on stderr
  std::vector<std::string> args;  // the command line as given, for the recording
  int64_t atFrame = 1;
  bool drawEveryFrame = false;  // a screenshot run draws the frames before its shot too
  int windowWidth = 720;
  int windowHeight = 1280;
  AdOverrides ads;  // --ads: "off" or key=value,...
};

// The smallest window (and screenshot) side --window takes.
inline constexpr int kMinWindowSide = 64;

// The option groups of --help, in the order they are listed; the game puts its options in them
// (or in groups of its own, listed after).
namespace optionGroup {
inline constexpr const char* kPlay = "Playing";
inline constexpr const char* kBot = "The autoplay bot";
inline constexpr const char* kPictures = "Pictures";
inline constexpr const char* kAutomation = "Automation and diagnostics";
inline constexpr const char* kServices = "Content, saved progress and services";
}  // namespace optionGroup

// The game's options: declares them on the parser (their groups, checks and the options they
// need); the values land in what the function captured. Called once per parse.
using GameOptionParser = std::function<void(CLI::App&)>;

// What a program prints about itself: its name, for messages and the usage line, and a line on
// what it does, for --help.
struct ProgramInfo {
  std::string name = "crowdrun";
  std::string description;
};

// Parses argv. On a wrong option or value returns nullopt and sets error to one line. On --help
// or --version returns nullopt with error empty and, when shown is given, the text to print.
std::optional<AppOptions> parseOptions(const std::vector<std::string>& args, std::string& error,
                                       const GameOptionParser& game = {}, std::string* shown = nullptr,
                                       const ProgramInfo& program = {});

// The program's command line: the options to run with, or nullopt with exitCode set after
// printing --help or --version (0, on standard output) or the error and the short usage line
// (2, on standard error).
std::optional<AppOptions> readCommandLine(const ProgramInfo& program, const std::vector<std::string>& args,
                                          const GameOptionParser& game, int& exitCode);

// "usage: NAME [OPTIONS] (NAME --help lists them)", the line after an error.
std::string shortUsage(const std::string& program);

}  // namespace platform
