#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "autoplay/Autoplay.h"
#include "autoplay/RoadProfile.h"
#include "autoplay/StageTrace.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"
#include "platform/app/MainLoop.h"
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

// The game's own options, added to the engine's parser.
platform::GameOptionParser gameOptions(GameOptions& out) {
  return [&out](CLI::App& app) {
    namespace group = platform::optionGroup;
    auto* bot =
        app.add_flag("--autoplay", out.autoplay, "the game plays itself, through input only")->group(group::kBot);
    auto needsBot = [bot](CLI::Option* option) { option->needs(bot)->group(group::kBot); };
    needsBot(platform::cli::addChoice(app, "--skill", out.skill, {"expert", "novice", "idle"},
                                      "with --autoplay: how well it plays (default expert)"));
    needsBot(platform::cli::addNumber(app, "--levels", out.levels, 1, "with --autoplay: stop after N level ends"));
    needsBot(
        app.add_flag("--x3", out.x3, "with --autoplay: press x3 on each level-complete screen and watch the video"));
    needsBot(app.add_flag("--shop", out.shop,
                          "with --autoplay: shop between levels (the cheapest skin, else one roulette)"));
    needsBot(platform::cli::addText(
        app, "--report", out.report, "a file",
        "with --autoplay: one CSV row per level end (level, result, runners, coins, seconds, seed)"));
    platform::cli::addNumber(app, "--start-level", out.startLevel, 0,
                             "start from stored level N (0 is the first), on a copy of the saved progress")
        ->group(group::kBot);
    app.add_flag("--trace-stages", out.traceStages,
                 "a line at each stage of the game scene (run, gift, boss, complete)")
        ->group(group::kBot);
    needsBot(platform::cli::addText(app, "--road-profile", out.roadProfile, "a file",
                                    "with --autoplay: a JSON line per level end, where runners came and went"));
    auto* editor =
        app.add_flag("--editor", out.editor, "the level workshop")->group("The level workshop")->excludes(bot);
    auto* measure = platform::cli::addNumber(app, "--measure-level", out.measureLevel, 1,
                                             "with --editor: open on level N and measure it at once (alone: "
                                             "measure it headless and print the result, --json for a JSON line)")
                        ->group("The level workshop")
                        ->needs(editor);
    platform::cli::addNumber(app, "--runs", out.runs, 1, "with --measure-level: seeds per skill (default 10)")
        ->group("The level workshop")
        ->needs(measure);
    platform::cli::addChoice(app, "--screen", out.screen, {"settings", "gameover"},
                             "open a screen of the game scene at once, for pictures")
        ->group(group::kPictures);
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

// What the run's hooks use, on the heap: in the browser the frames go on after main returns.
struct GameRun {
  platform::AppHooks hooks;
  GameOptions game;
  GameOptions recorded;
  game::Autoplay autoplay;
  std::ofstream report;
  std::ofstream roadProfile;
};

}  // namespace

int main(int argc, char** argv) {
  // Before the level measurement below builds its levels (runApp does it too).
  platform::installLibraryAllocators();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (auto code = game::measureLevelCommand(args)) return *code;
  auto run = std::make_unique<GameRun>();
  platform::AppHooks& hooks = run->hooks;
  hooks.program = {"crowdrun", "Corvane Dash: lead a growing crowd down the road, through gates and past the boss."};
  hooks.firstScene = "Splash";
  hooks.windowTitle = "Corvane Dash";
  hooks.windowLoop = platform::runWindowedFromModule;

  GameOptions& game = run->game;
  // A replay reads its recording's game options here and leaves them unused: the recorded
  // frames already hold what the bot did.
  GameOptions& recorded = run->recorded;
  hooks.gameOptions = gameOptions(recorded);
  int exitCode = 0;
  const auto options = platform::readCommandLine(hooks.program, args, gameOptions(game), exitCode);
  if (!options) return exitCode;
  if (game.editor) {
    if (auto err = game::attachWorkshop(hooks, options->contentDir, game.measureLevel, game.runs); !err.empty()) {
      std::fprintf(stderr, "crowdrun: --editor: %s\n", err.c_str());
      return 1;
    }
  }
  game::Autoplay& autoplay = run->autoplay;
  autoplay.pressX3 = game.x3;
  autoplay.shop().enabled = game.shop;
  if (!game.skill.empty()) autoplay.setSkill(*game::skillNamed(game.skill), options->seed);
  if (game.autoplay) game::attachAutoplay(hooks, autoplay, std::cout, game.levels);
  std::ofstream& report = run->report;
  if (!game.report.empty()) {
    report.open(game.report, std::ios::trunc);
    if (!report) {
      std::fprintf(stderr, "crowdrun: --report: cannot write \"%s\"\n", game.report.c_str());
      return 2;
    }
    game::attachAutoplayReport(hooks, autoplay, report, options->seed);
  }
  std::ofstream& roadProfile = run->roadProfile;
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
    // A level picked out of turn is for measuring: the player's own progress stays as it is.
    hooks.playOnStoreCopy = true;
    auto before = std::move(hooks.setup);
    hooks.setup = [before, level = game.startLevel](platform::World& world, const platform::AppOptions& o) {
      if (before) before(world, o);
      platform::Services::of(world).store().setInt("LEVEL", level);
    };
  }
  const int code = platform::runApp(*options, hooks);
  if (platform::mainLoopContinues()) platform::keepForMainLoop(std::move(run));
  return code;
}
