#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "autoplay/Autoplay.h"
#include "autoplay/RoadProfile.h"
#include "autoplay/StageTrace.h"
#include "platform/app/App.h"
#include "platform/app/WindowModule.h"
#include "platform/core/Services.h"
#include "platform/store/Store.h"
#include "run/UIManager.h"
#include "workshop/Measure.h"
#include "workshop/Workshop.h"

namespace {

struct GameOptions {
  bool autoplay = false;
  bool x3 = false;           // the autoplay presses x3 on each level-complete screen
  bool shop = false;         // the autoplay also shops between levels
  int levels = 0;            // stop after this many level ends (0: no limit)
  std::string report;        // --report: a row per level end, for measuring the levels
  int startLevel = -1;       // --start-level: the stored level the run starts from
  std::string screen;        // --screen: a screen of the game scene opened at once, for pictures
  bool traceStages = false;  // --trace-stages: a line at each stage of the game scene
  std::string skill;         // --skill: how well the autoplay plays
  std::string roadProfile;   // --road-profile: a JSON line per level end, where runners came and went
  bool editor = false;       // --editor: the level workshop
  int measureLevel = 0;      // with --editor: the level it opens on and measures at once
  int runs = 10;             // seeds per skill for that measurement
};

// A whole number of at least `least` for option `name`, or an error.
bool wholeNumber(const std::string& name, const std::string& v, int least, int& out, std::string& error) {
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  if (ec == std::errc() && end == v.data() + v.size() && out >= least) return true;
  error = name + " expects a whole number of at least " + std::to_string(least) + ", got \"" + v + "\"";
  return false;
}

// The bot's measuring options; false when args[i] is none of them.
bool measuringOption(const std::vector<std::string>& args, size_t& i, std::string& error, GameOptions& out) {
  const std::string& name = args[i];
  if (name != "--report" && name != "--start-level" && name != "--screen" && name != "--skill" &&
      name != "--road-profile" && name != "--measure-level" && name != "--runs")
    return false;
  if (i + 1 >= args.size()) return error = name + " needs a value", true;
  const std::string& v = args[++i];
  if (name == "--report") {
    out.report = v;
    if (v.empty()) error = "--report needs a file name";
    return true;
  }
  if (name == "--skill") {
    out.skill = v;
    if (!game::skillNamed(v)) error = "--skill expects expert, novice or idle, got \"" + v + "\"";
    return true;
  }
  if (name == "--road-profile") {
    out.roadProfile = v;
    if (v.empty()) error = "--road-profile needs a file name";
    return true;
  }
  if (name == "--screen") {
    out.screen = v;
    if (v != "settings" && v != "gameover") error = "--screen expects settings or gameover, got \"" + v + "\"";
    return true;
  }
  if (name == "--measure-level" || name == "--runs") {
    wholeNumber(name, v, 1, name == "--runs" ? out.runs : out.measureLevel, error);
    return true;
  }
  wholeNumber(name, v, 0, out.startLevel, error);
  return true;
}

constexpr const char* kGameUsage =
    "usage: crowdrun [--autoplay] [--skill expert|novice|idle] [--x3] [--shop] [--levels N] [--report FILE] "
    "[--start-level N] "
    "[--screen settings|gameover] [--trace-stages] [--road-profile FILE] [--editor [--measure-level N [--runs R]]] "
    "| --measure-level N [--runs R] [--json] | ";

// The game's own options, asked by the engine's parser for each option it does not know.
platform::GameOptionParser gameOptions(GameOptions& out) {
  return [&out](const std::vector<std::string>& args, size_t& i, std::string& error) {
    if (args[i] == "--autoplay") return out.autoplay = true;
    if (args[i] == "--x3") return out.x3 = true;
    if (args[i] == "--shop") return out.shop = true;
    if (args[i] == "--trace-stages") return out.traceStages = true;
    if (args[i] == "--editor") return out.editor = true;
    if (measuringOption(args, i, error, out)) return true;
    if (args[i] != "--levels") return false;
    if (i + 1 >= args.size()) return error = "--levels needs a value", true;
    const std::string& v = args[++i];
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out.levels);
    if (ec != std::errc() || end != v.data() + v.size() || out.levels < 1)
      error = "--levels expects a whole number of at least 1, got \"" + v + "\"";
    return true;
  };
}

// Opens the screen once the game scene stands in its menu.
void attachScreen(platform::AppHooks& hooks, const std::string& screen) {
  auto before = std::move(hooks.beforeFrame);
  hooks.beforeFrame = [before, screen, opened = false](platform::World& world) mutable {
    if (before) before(world);
    Corvane::UIManager* ui = Corvane::UIManager::statics(world).instance;
    using State = Corvane::UIManager::GameState;
    if (opened || !ui || world.time().frameCount < 2 || Corvane::UIManager::statics(world).gameState != State::MENU)
      return;
    opened = true;
    if (screen == "settings") {
      ui->SetSettings();
    } else {
      ui->SetGame();
      ui->SetGameover();
    }
  };
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (auto code = game::measureLevelCommand(args)) return *code;
  platform::AppHooks hooks;
  hooks.usage = std::string(kGameUsage) + platform::kUsage;
  hooks.firstScene = "Splash";
  hooks.windowLoop = platform::runWindowedFromModule;

  GameOptions game;
  // A replay reads its recording's game options here and leaves them unused: the recorded
  // frames already hold what the bot did.
  GameOptions recorded;
  hooks.gameOptions = gameOptions(recorded);
  std::string error;
  const auto options = platform::parseOptions(args, error, gameOptions(game));
  if (!options) {
    std::fprintf(stderr, "crowdrun: %s; %s\n", error.c_str(), hooks.usage.c_str());
    return 2;
  }
  if (game.x3 && !game.autoplay) {
    std::fprintf(stderr, "crowdrun: --x3 needs --autoplay; %s\n", hooks.usage.c_str());
    return 2;
  }
  if (game.shop && !game.autoplay) {
    std::fprintf(stderr, "crowdrun: --shop needs --autoplay; %s\n", hooks.usage.c_str());
    return 2;
  }
  if (!game.roadProfile.empty() && !game.autoplay) {
    std::fprintf(stderr, "crowdrun: --road-profile needs --autoplay; %s\n", hooks.usage.c_str());
    return 2;
  }
  if (!game.skill.empty() && !game.autoplay) {
    std::fprintf(stderr, "crowdrun: --skill needs --autoplay; %s\n", hooks.usage.c_str());
    return 2;
  }
  if (!game.report.empty() && !game.autoplay) {
    std::fprintf(stderr, "crowdrun: --report needs --autoplay; %s\n", hooks.usage.c_str());
    return 2;
  }
  if (game.measureLevel > 0 && !game.editor) {
    std::fprintf(stderr, "crowdrun: --measure-level goes alone or with --editor; %s\n", hooks.usage.c_str());
    return 2;
  }
  if (game.editor) {
    if (game.autoplay) {
      std::fprintf(stderr, "crowdrun: --editor cannot go with --autoplay; %s\n", hooks.usage.c_str());
      return 2;
    }
    if (auto err = game::attachWorkshop(hooks, options->contentDir, game.measureLevel, game.runs); !err.empty()) {
      std::fprintf(stderr, "crowdrun: --editor: %s\n", err.c_str());
      return 1;
    }
  }
  game::Autoplay autoplay;
  autoplay.pressX3 = game.x3;
  autoplay.shop().enabled = game.shop;
  if (!game.skill.empty()) autoplay.setSkill(*game::skillNamed(game.skill), options->seed);
  if (game.autoplay) game::attachAutoplay(hooks, autoplay, std::cout, game.levels);
  std::ofstream report;
  if (!game.report.empty()) {
    report.open(game.report, std::ios::trunc);
    if (!report) {
      std::fprintf(stderr, "crowdrun: --report: cannot write \"%s\"\n", game.report.c_str());
      return 2;
    }
    game::attachAutoplayReport(hooks, autoplay, report, options->seed);
  }
  std::ofstream roadProfile;
  if (!game.roadProfile.empty()) {
    roadProfile.open(game.roadProfile, std::ios::trunc);
    if (!roadProfile) {
      std::fprintf(stderr, "crowdrun: --road-profile: cannot write \"%s\"\n", game.roadProfile.c_str());
      return 2;
    }
    game::attachRoadProfile(hooks, autoplay, roadProfile, options->seed);
  }
  if (!game.screen.empty()) attachScreen(hooks, game.screen);
  if (game.traceStages) game::attachStageTrace(hooks, std::cout);
  if (game.startLevel >= 0) {
    auto before = std::move(hooks.setup);
    hooks.setup = [before, level = game.startLevel](platform::World& world, const platform::AppOptions& o) {
      if (before) before(world, o);
      platform::Services::of(world).store().setInt("LEVEL", level);
    };
  }
  return platform::runApp(*options, hooks);
}
