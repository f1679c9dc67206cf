// One frame of the game scene in the run, headless, physics included: by crowd size (50 bodies
// are shown at most; larger crowds are only counted), and without the render part. Then whole
// autoplayed levels through the program's own loop, counting the heap allocations of each frame.
// For instruction counts: valgrind --tool=callgrind --collect-atstart=no
//   --toggle-collect='*measuredFrame*' bench_main_frame --benchmark_filter=...; Ir / calls.
#include <algorithm>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "AllocationCounter.h"
#include "BenchMain.h"
#include "autoplay/Autoplay.h"
#include "platform/app/App.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Services.h"
#include "platform/core/World.h"
#include "platform/data/Content.h"
#include "platform/store/MemoryStore.h"
#include "platform/store/SqliteStore.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "squad/SquadFormation.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// The first level's opening stretch is plain road; the squad is taken back before it ends.
constexpr float kLoopBackZ = 30.0f;

[[gnu::noinline]] void measuredFrame(platform::World& world) { world.step(kFrame); }
// The stand-in player's part of a frame, for BM_AutoplayFrame (toggle on '*measuredBot*').
[[gnu::noinline]] void measuredBot(game::Autoplay& autoplay, platform::World& world) { autoplay.beforeFrame(world); }

// With `autoplay`, the stand-in player steers before each frame and only its part is timed.
void runMainFrame(benchmark::State& state, int crowd, bool render, game::Autoplay* autoplay = nullptr) {
  platform::Log::setEchoToStderr(false);
  platform::Random::seed(1);
  platform::MemoryStore store;
  platform::Content content(platform::Content::defaultRoot());
  platform::Content::setCurrent(&content);
  content.loadLayers();
  platform::World world;
  platform::Services::of(world).setStore(&store);
  content.attachTo(world);
  platform::EngineOptions options;
  options.render = render;
  platform::installEngineSystems(world, options);
  if (auto err = world.loadSceneNow("Main"); !err.empty()) {
    state.SkipWithError(err.c_str());
    return;
  }
  world.step(kFrame);
  world.find("Canvas")->getComponent<Corvane::UIManager>()->SetGame();
  if (crowd > 1) world.find("Squad/Runners Parent")->getComponent<game::SquadFormation>()->AddRunners(crowd - 1, true);
  platform::GameObject* squad = world.find("Squad");
  for (int i = 0; i < 120; ++i) {
    if (autoplay) autoplay->beforeFrame(world);
    world.step(kFrame);
  }
  const int shown = int(world.find("Squad/Runners Parent")->childCount());
  if (shown != std::min(crowd, 50) || game::ConstanceGame::of(world).CURRENT_PLAYER != crowd) {
    state.SkipWithError("the squad does not hold the asked crowd");
    return;
  }

  long frames = 0;
  long steadyAllocations = 0;
  for (auto _ : state) {
    if (squad->position().z > kLoopBackZ) {
      state.PauseTiming();
      squad->setPosition({squad->position().x, 0.0f, 0.0f});
      world.step(kFrame);
      state.ResumeTiming();
    }
    const long before = bench::gAllocations.load(std::memory_order_relaxed);
    if (autoplay) {
      const auto start = std::chrono::steady_clock::now();
      measuredBot(*autoplay, world);
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      steadyAllocations += bench::gAllocations.load(std::memory_order_relaxed) - before;
      world.step(kFrame);
    } else {
      measuredFrame(world);
      steadyAllocations += bench::gAllocations.load(std::memory_order_relaxed) - before;
    }
    ++frames;
  }
  state.counters["allocs_per_frame"] = double(steadyAllocations) / double(frames);
  state.counters["shown"] = double(shown);
  platform::Content::setCurrent(nullptr);
}

void BM_MainFrameByCrowd(benchmark::State& state) { runMainFrame(state, int(state.range(0)), true); }
BENCHMARK(BM_MainFrameByCrowd)
    ->ArgName("crowd")
    ->Arg(1)
    ->Arg(10)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Arg(500)
    ->Unit(benchmark::kMicrosecond);

void BM_MainFrameWithoutRender(benchmark::State& state) { runMainFrame(state, 50, false); }
BENCHMARK(BM_MainFrameWithoutRender)->Unit(benchmark::kMicrosecond);

// The autoplay's own work in one frame of the run (50 runners shown, steering round the first
// level's hazards and gates); allocs_per_frame is the bot's alone.
void BM_AutoplayFrame(benchmark::State& state) {
  game::Autoplay autoplay;
  runMainFrame(state, 50, false, &autoplay);
}
BENCHMARK(BM_AutoplayFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Frames of a level's run that may allocate: the first ones after its scene loads.
constexpr int kLoadFrames = 30;
constexpr int kTracedPerFrame = 200;

// Counts the scene loads, so each frame knows how long ago its scene came.
class SceneLoads final : public platform::WorldSystem {
 public:
  void sceneUnloading(platform::World&) override {
    ++loads;
    framesSinceLoad = 0;
  }
  void update(platform::World&, float) override { ++framesSinceLoad; }
  int loads = 0;
  int framesSinceLoad = 0;
};

struct FrameRecord {
  int load;
  int frameInScene;
  Corvane::UIManager::GameState state;
  long allocations;
  long botAllocations;  // the autoplay's own, in the beforeFrame hook that starts the frame
  double micros;
  bool saved;  // the frame committed progress to disk
};

// What the run went through, from the game's own flags, so the figure is known to cover it.
struct Coverage {
  int gates = 0;
  int deaths = 0;
  int giftFrames = 0;
  int bossFrames = 0;
  int completeFrames = 0;
  int gameOverFrames = 0;
};

// Two levels through the program's own loop, headless, as `crowdrun --headless --autoplay
// --levels 2 --scene Main` plays them: the first ends at the finish line's gift area, the second
// with the boss. Steady frames: every frame of a scene from its kLoadFrames-th on (scene loads,
// the level's set-up and the first-frame hooks come before), up to the frame that loads the next
// scene, except the frames that save progress to disk (save_frames, save_allocs); the figure is the allocations (the
// malloc family: operator new, Bullet, SQLite) the world's frames make on the main thread; bot_steady_allocs counts the
// autoplay's own (the stand-in player). Run frames: the steady frames in the game state (from the tap to play until the
// level-end screen shows). CROWDRUN_ALLOC_TRACE=1 prints the stacks of the allocations of each steady frame (the first
// kTracedPerFrame). Arguments: the levels completed before (so that later levels' towers, gun enemies and fast hazards
// are played too) and how many levels are played.
void BM_AutoplayedLevels(benchmark::State& state) {
  const int levelsBefore = int(state.range(0));
  const int levelsPlayed = int(state.range(1));
  const bool trace = std::getenv("CROWDRUN_ALLOC_TRACE") != nullptr;
  for (auto _ : state) {
    platform::Log::setEchoToStderr(false);
    const std::filesystem::path dataDir =
        std::filesystem::temp_directory_path() / ("crowdrun_bench_levels_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    if (levelsBefore > 0) platform::SqliteStore::open(dataDir).value()->setInt("LEVEL", levelsBefore);
    platform::AppOptions options;
    options.headless = true;
    options.scene = "Main";
    options.seed = 1;
    options.dataDir = dataDir.string();
    game::Autoplay autoplay;
    // The bot's printed lines land in room made before the run, so that the stream's growth is
    // not counted as the bot's allocations.
    std::string lineRoom;
    lineRoom.reserve(64 * 1024);
    std::ostringstream levelLines(std::move(lineRoom));
    platform::AppHooks hooks;
    game::attachAutoplay(hooks, autoplay, levelLines, levelsPlayed);
    SceneLoads* loads = nullptr;
    hooks.setup = [&loads](platform::World& world, const platform::AppOptions&) {
      loads = world.addSystem<SceneLoads>();
    };
    std::vector<FrameRecord> frames;
    frames.reserve(20000);
    Coverage seen;
    long frameStart = -1;
    std::chrono::steady_clock::time_point startedAt;
    int lastCrowd = 0;
    long botAllocations = 0;
    uint64_t savesAtStart = 0;
    auto play = std::move(hooks.beforeFrame);
    hooks.beforeFrame = [&](platform::World& world) {
      bench::tTraceLeft = 0;
      const auto now = std::chrono::steady_clock::now();
      if (frameStart >= 0) {
        const double micros = std::chrono::duration<double, std::micro>(now - startedAt).count();
        frames.push_back({loads->loads, loads->framesSinceLoad, Corvane::UIManager::statics(world).gameState,
                          bench::tAllocations - frameStart, botAllocations, micros,
                          platform::Services::of(world).store().saves() != savesAtStart});
      }
      using game::ConstanceGame;
      using State = Corvane::UIManager::GameState;
      if (ConstanceGame::of(world).CURRENT_PLAYER < lastCrowd)
        seen.deaths += lastCrowd - ConstanceGame::of(world).CURRENT_PLAYER;
      if (ConstanceGame::of(world).CURRENT_PLAYER > lastCrowd + 1) ++seen.gates;
      lastCrowd = ConstanceGame::of(world).CURRENT_PLAYER;
      seen.giftFrames += ConstanceGame::of(world).IS_TRIGGER_BONUS && !ConstanceGame::of(world).IS_TRIGGER_TOWER;
      seen.bossFrames += ConstanceGame::of(world).IS_ARC_ARROUND;
      seen.completeFrames += Corvane::UIManager::statics(world).gameState == State::LEVELCOMPLETE;
      seen.gameOverFrames += Corvane::UIManager::statics(world).gameState == State::GAMEOVER;
      const long beforeBot = bench::tAllocations;
      // The bot's own allocations are traced too, under a line of their own.
      bench::tTraceLeft = trace && loads->framesSinceLoad + 1 >= kLoadFrames ? kTracedPerFrame : 0;
      if (bench::tTraceLeft) std::fprintf(stderr, "== the bot, before frame %d of load %d\n", loads->framesSinceLoad + 1, loads->loads);
      play(world);
      botAllocations = bench::tAllocations - beforeBot;
      bench::tTraceLeft = trace && loads->framesSinceLoad + 1 >= kLoadFrames ? kTracedPerFrame : 0;
      if (bench::tTraceLeft) std::fprintf(stderr, "== frame %d of load %d\n", loads->framesSinceLoad + 1, loads->loads);
      frameStart = bench::tAllocations;
      savesAtStart = platform::Services::of(world).store().saves();
      startedAt = std::chrono::steady_clock::now();
    };
    if (platform::runApp(options, hooks) != 0) {
      state.SkipWithError("the run failed");
      return;
    }
    bench::tTraceLeft = 0;
    std::filesystem::remove_all(dataDir);

    long steadyFrames = 0;
    long steadyAllocations = 0;
    long framesAllocating = 0;
    long allAllocations = 0;
    long runFrames = 0;
    long runAllocations = 0;
    long botSteadyAllocations = 0;
    long saveFrames = 0;
    long saveAllocations = 0;
    std::vector<double> steadyMicros;
    for (const FrameRecord& f : frames) {
      allAllocations += f.allocations;
      if (f.frameInScene < kLoadFrames) continue;
      if (f.saved) {
        ++saveFrames;
        saveAllocations += f.allocations;
        continue;
      }
      ++steadyFrames;
      steadyAllocations += f.allocations;
      botSteadyAllocations += f.botAllocations;
      framesAllocating += f.allocations > 0;
      if (f.state == Corvane::UIManager::GameState::GAME) {
        ++runFrames;
        runAllocations += f.allocations;
      }
      steadyMicros.push_back(f.micros);
      if (trace && f.allocations > 0) {
        std::fprintf(stderr, "frame %d of load %d, state %d: %ld allocations\n", f.frameInScene, f.load, int(f.state),
                     f.allocations);
      }
    }
    std::sort(steadyMicros.begin(), steadyMicros.end());
    state.counters["frames"] = double(frames.size());
    state.counters["steady_frames"] = double(steadyFrames);
    state.counters["steady_allocs"] = double(steadyAllocations);
    state.counters["steady_frames_allocating"] = double(framesAllocating);
    state.counters["all_allocs"] = double(allAllocations);
    // Of the steady frames, those of the run itself (gates, deaths, gift area, finish, boss),
    // the level-end screens left out.
    state.counters["run_frames"] = double(runFrames);
    state.counters["run_allocs"] = double(runAllocations);
    // The stand-in player's own, in the same steady frames (the line it prints at a level's end
    // included): the figure above leaves them out.
    state.counters["bot_steady_allocs"] = double(botSteadyAllocations);
    // The frames that committed progress to disk (a level's end, a purchase), left out of the
    // steady figures: one fsync-bound commit each, where a few allocations cost nothing.
    state.counters["save_frames"] = double(saveFrames);
    state.counters["save_allocs"] = double(saveAllocations);
    state.counters["steady_frame_us_median"] = steadyMicros.empty() ? 0.0 : steadyMicros[steadyMicros.size() / 2];
    state.counters["gates"] = seen.gates;
    state.counters["deaths"] = seen.deaths;
    state.counters["gift_frames"] = seen.giftFrames;
    state.counters["boss_frames"] = seen.bossFrames;
    state.counters["levels"] = autoplay.levelsEnded();
    state.SetLabel(levelLines.str().substr(0, levelLines.str().find('\n')));
  }
}
BENCHMARK(BM_AutoplayedLevels)
    ->ArgNames({"before", "levels"})
    ->Args({0, 2})
    ->Args({7, 2})
    ->Args({19, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

CROWDRUN_BENCHMARK_MAIN()
