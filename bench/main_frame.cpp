// One frame of the game scene in the run, headless, physics included: by crowd size (50 bodies
// are shown at most; larger crowds are only counted), and without the render part.
// For instruction counts: valgrind --tool=callgrind --collect-atstart=no
//   --toggle-collect='*measuredFrame*' bench_main_frame --benchmark_filter=...; Ir / calls.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Services.h"
#include "platform/core/World.h"
#include "platform/data/Content.h"
#include "platform/data/Reflect.h"
#include "platform/store/MemoryStore.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "squad/SquadFormation.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// The first level's opening stretch is plain road; the squad is taken back before it ends.
constexpr float kLoopBackZ = 30.0f;

[[gnu::noinline]] void measuredFrame(platform::World& world) { world.step(kFrame); }

void runMainFrame(benchmark::State& state, int crowd, bool render) {
  platform::StaticFields::resetAll();
  platform::Log::setEchoToStderr(false);
  platform::Random::seed(1);
  platform::MemoryStore store;
  platform::Services::setStore(&store);
  platform::Content content(platform::Content::defaultRoot());
  platform::Content::setCurrent(&content);
  content.loadLayers();
  platform::World world;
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
  for (int i = 0; i < 120; ++i) world.step(kFrame);
  const int shown = int(world.find("Squad/Runners Parent")->childCount());
  if (shown != std::min(crowd, 50) || game::ConstanceGame::CURRENT_PLAYER != crowd) {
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
    measuredFrame(world);
    steadyAllocations += bench::gAllocations.load(std::memory_order_relaxed) - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = double(steadyAllocations) / double(frames);
  state.counters["shown"] = double(shown);
  platform::Content::setCurrent(nullptr);
  platform::Services::setStore(nullptr);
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

}  // namespace

BENCHMARK_MAIN();
