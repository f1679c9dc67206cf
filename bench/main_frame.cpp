// One frame of the game scene in the run with 50 runners shown, headless, physics included.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "run/UIManager.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Services.h"
#include "platform/core/World.h"
#include "platform/data/Content.h"
#include "platform/data/Registry.h"
#include "platform/store/MemoryStore.h"
#include "squad/SquadFormation.h"

#include "AllocationCounter.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// The first level's opening stretch is plain road; the squad is taken back before it ends.
constexpr float kLoopBackZ = 30.0f;

void BM_MainFrameRunWith50Runners(benchmark::State& state) {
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
  platform::installEngineSystems(world, platform::EngineOptions{});
  if (auto err = world.loadSceneNow("Main"); !err.empty()) {
    state.SkipWithError(err.c_str());
    return;
  }
  world.step(kFrame);
  world.find("Canvas")->getComponent<Corvane::UIManager>()->SetGame();
  world.find("Squad/Runners Parent")->getComponent<game::SquadFormation>()->AddRunners(49, true);
  platform::GameObject* squad = world.find("Squad");
  for (int i = 0; i < 120; ++i) world.step(kFrame);
  if (world.find("Squad/Runners Parent")->childCount() != 50) {
    state.SkipWithError("the squad does not show 50 runners");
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
    world.step(kFrame);
    steadyAllocations += bench::gAllocations.load(std::memory_order_relaxed) - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = double(steadyAllocations) / double(frames);
  state.counters["runners"] = double(world.find("Squad/Runners Parent")->childCount());
  platform::Content::setCurrent(nullptr);
  platform::Services::setStore(nullptr);
}
BENCHMARK(BM_MainFrameRunWith50Runners)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
