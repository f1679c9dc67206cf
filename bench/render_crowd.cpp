// Costs of the rendering helpers: rebuilding the crowd's position buffer (against a memset of
// the same bytes), a software-GL frame of the "Crowd" scene, combining a group of 50 runners,
// and the draw calls of the decorated game scene through a run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "platform/app/Engine.h"
#include "platform/app/Window.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Services.h"
#include "platform/data/Content.h"
#include "platform/gfx/FramePlan.h"
#include "platform/gfx/GpuBuffer.h"
#include "platform/gfx/NullRenderer.h"
#include "platform/gfx/RenderSystem.h"
#include "platform/gfx/SkinnedMeshRenderer.h"
#include "platform/gl/GlRenderer.h"
#include "platform/store/MemoryStore.h"
#include "render/CharacterCombieNew.h"
#include "render/MeshCombine.h"
#include "run/UIManager.h"
#include "squad/SquadFormation.h"

namespace {
using namespace platform;

constexpr glm::ivec2 kFrame{720, 1280};

// Warm: the buffer's memory is reused from the previous rebuild, as a count change of the same
// size finds it.
void crowdPositionRebuild(benchmark::State& state) {
  const size_t count = size_t(state.range(0));
  GpuBuffer buffer(GpuBufferKind::Structured, count, game::MeshCombine::kPositionStride);
  game::MeshCombine::fillPositions(buffer.elements<float>(), count);
  Random::seed(1);
  for (auto _ : state) {
    buffer.reset(GpuBufferKind::Structured, count, game::MeshCombine::kPositionStride);
    game::MeshCombine::fillPositions(buffer.elements<float>(), count);
    buffer.changed();
    benchmark::DoNotOptimize(buffer.bytes());
  }
  state.counters["bytes"] = double(buffer.sizeBytes());
}
BENCHMARK(crowdPositionRebuild)->Arg(100000)->Arg(5000000)->Unit(benchmark::kMillisecond);

void memsetOfTheSameBytes(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0)) * game::MeshCombine::kPositionStride;
  auto block = std::make_unique<std::byte[]>(bytes);
  for (auto _ : state) {
    std::memset(block.get(), int(state.iterations() & 0xff), bytes);
    benchmark::DoNotOptimize(block.get());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(memsetOfTheSameBytes)->Arg(100000)->Arg(5000000)->Unit(benchmark::kMillisecond);

// A world on the real content with the engine's systems and the given renderer.
struct SceneRun {
  explicit SceneRun(std::unique_ptr<RenderBackend> backend) {
    Random::seed(1);
    Services::of(world).setStore(&store);
    Content::setCurrent(&content);
    content.loadLayers();
    content.attachTo(world);
    installEngineSystems(world, EngineOptions{});
    renders = world.addSystem<RenderSystem>(world, std::move(backend));
    renders->setViewport(kFrame);
  }
  ~SceneRun() {
    renders->setBackend(std::make_unique<NullRenderer>());
    Content::setCurrent(nullptr);
  }
  MemoryStore store;
  Content content{Content::defaultRoot()};
  World world;
  RenderSystem* renders = nullptr;
};

void crowdGlFrame720x1280(benchmark::State& state) {
  std::string error;
  auto opened = Window::open({kFrame, "bench", false, true});
  error = opened.error();
  auto window = opened ? std::move(opened).value() : nullptr;
  auto gl = window ? GlRenderer::create() : nullptr;
  if (!gl) {
    state.SkipWithError(("no GL context: " + error).c_str());
    return;
  }
  GlRenderer* raw = gl.get();
  raw->preferInstancedAttributes(state.range(1) != 0);
  SceneRun run(std::move(gl));
  if (auto e = run.world.loadSceneNow("Crowd"); !e.empty()) {
    state.SkipWithError(e.c_str());
    return;
  }
  run.world.find("Crowd")->getComponent<game::MeshCombine>()->instanceCount = int(state.range(0));
  run.world.step(1.0f / 60.0f);
  run.world.step(1.0f / 60.0f);
  for (auto _ : state) {
    run.world.step(1.0f / 60.0f);
    benchmark::DoNotOptimize(raw->readPixels().rgba.data());
  }
  state.counters["draw_calls"] = run.renders->stats().drawCalls;
  state.counters["copies"] = run.renders->stats().instances - 1;
  state.counters["storage_buffers"] = raw->usesStorageBuffers() ? 1 : 0;
  state.SetLabel(raw->usesStorageBuffers() ? "storage buffer + indirect" : "instanced attribute");
}
BENCHMARK(crowdGlFrame720x1280)
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);  // a software frame of a million copies takes tens of seconds

// A set-up step: 50 runner copies made and merged onto one skeleton.
void combineFiftyRunners(benchmark::State& state) {
  SceneRun run(std::make_unique<NullRenderer>());
  size_t vertices = 0;
  for (auto _ : state) {
    GameObject* group = run.world.createObject("Group");
    auto* combine = group->addComponent<game::CharacterCombieNew>();
    combine->Runner.name = "GroupRunner";
    combine->spacing = 0.7f;
    combine->SpawnPlayer(50);
    vertices = combine->combinedRenderer()
                   ? MeshLibrary::shared().get(combine->combinedRenderer()->meshId()).vertices.size()
                   : 0;
    state.PauseTiming();
    run.world.destroy(group);
    run.world.step(1.0f / 60.0f);
    state.ResumeTiming();
  }
  state.counters["vertices"] = double(vertices);
}
BENCHMARK(combineFiftyRunners)->Unit(benchmark::kMillisecond);

// The "RunnerGroup" scene's 50 runners: drawn as 50 figures (arg 0: every copy's own renderer on,
// the merged one off) against the one combined mesh on the shared skeleton (arg 1).
void runnerGroupDraws(benchmark::State& state) {
  const bool combined = state.range(0) != 0;
  SceneRun run(std::make_unique<NullRenderer>());
  if (auto e = run.world.loadSceneNow("RunnerGroup"); !e.empty()) {
    state.SkipWithError(e.c_str());
    return;
  }
  run.world.step(1.0f / 60.0f);
  GameObject* group = run.world.find("Group");
  auto* combine = group ? group->getComponent<game::CharacterCombieNew>() : nullptr;
  if (!combine || !combine->combinedRenderer()) {
    state.SkipWithError("the scene has no combined group");
    return;
  }
  if (!combined) {
    combine->combinedRenderer()->setEnabled(false);
    for (GameObject* figure : group->children())
      if (auto* smr = figure->getComponent<SkinnedMeshRenderer>()) smr->setEnabled(true);
  }
  for (auto _ : state) run.world.step(1.0f / 60.0f);
  state.counters["draw_calls"] = run.renders->stats().drawCalls;
  state.counters["instances"] = run.renders->stats().instances;
  state.counters["skinned_draws"] = double(run.renders->drawList().skinned.size());
  state.SetLabel(combined ? "one combined mesh" : "50 figures");
}
BENCHMARK(runnerGroupDraws)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The game scene, decorated, through the first ten seconds of a run with 50 runners shown: the
// most draw calls any frame took.
void mainRunDrawCalls(benchmark::State& state) {
  SceneRun run(std::make_unique<NullRenderer>());
  if (auto e = run.world.loadSceneNow("Main"); !e.empty()) {
    state.SkipWithError(e.c_str());
    return;
  }
  run.world.step(1.0f / 60.0f);
  run.world.find("Canvas")->getComponent<Corvane::UIManager>()->SetGame();
  run.world.find("Squad/Runners Parent")->getComponent<game::SquadFormation>()->AddRunners(49, true);
  int most = 0, frames = 0;
  double total = 0;
  for (auto _ : state) {
    for (int i = 0; i < 600; ++i) {
      run.world.step(1.0f / 60.0f);
      most = std::max(most, run.renders->stats().drawCalls);
      total += run.renders->stats().drawCalls;
      ++frames;
    }
  }
  state.counters["draw_calls_max"] = most;
  state.counters["draw_calls_mean"] = total / std::max(frames, 1);
}
BENCHMARK(mainRunDrawCalls)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  platform::Log::setEchoToStderr(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
