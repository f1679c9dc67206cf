// Renderer costs: draw calls of a run with 50 runners, building and submitting a frame on the
// null renderer, and a frame under the GL renderer offscreen (software GL here).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "AllocationCounter.h"
#include "platform/anim/Animator.h"
#include "platform/app/Engine.h"
#include "platform/app/Window.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Services.h"
#include "platform/data/Content.h"
#include "platform/gfx/Camera.h"
#include "platform/gfx/CameraFollow.h"
#include "platform/gfx/DirectionalLight.h"
#include "platform/gfx/FramePlan.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/gfx/NullRenderer.h"
#include "platform/gfx/RenderSystem.h"
#include "platform/gfx/SkinnedMeshRenderer.h"
#include "platform/gl/GlRenderer.h"
#include "platform/store/MemoryStore.h"
#include "run/UIManager.h"
#include "squad/SquadFormation.h"

namespace {
using namespace platform;

constexpr glm::ivec2 kFrame{720, 1280};

void meshObject(World& w, const char* name, const char* mesh, const char* material, Vec3 at, Vec3 scale,
                GameObject* parent = nullptr) {
  GameObject* o = w.createObject(name, parent);
  o->setPosition(at);
  o->setLocalScale(scale);
  auto* r = o->addComponent<MeshRenderer>();
  r->mesh = mesh;
  r->material = material;
}

// A level as the game lays it out: road pieces with gates, obstacles and scenery ahead, the
// squad of 50 runners, a follow camera and a sun.
void buildRun(World& w) {
  meshObject(w, "Ground", "Plane", "GroundGrass", {0, -0.4f, 150}, {400, 1, 500});
  for (int piece = 0; piece < 12; ++piece) {
    const float z = float(piece) * 20.0f;
    meshObject(w, "Road", "Road", "Road", {0, 0, z}, {8, 1, 20});
    if (piece % 3 == 1) {
      for (float x : {-2.0f, 2.0f}) {
        meshObject(w, "Gate", "GatePanel", x < 0 ? "GateAdd" : "GateMultiply", {x, 0, z + 10}, {3.8f, 3.2f, 1});
        meshObject(w, "Post", "Cylinder", "GateFrame", {x - 1.9f, 1.6f, z + 10}, {0.25f, 1.6f, 0.25f});
        meshObject(w, "Post", "Cylinder", "GateFrame", {x + 1.9f, 1.6f, z + 10}, {0.25f, 1.6f, 0.25f});
      }
    }
    if (piece % 3 == 2) meshObject(w, "Saw", "SawDisc", "Saw", {1.5f, 0.7f, z + 8}, glm::vec3(1.6f));
    if (piece % 4 == 3) meshObject(w, "Spikes", "Spikes", "Spikes", {-1.5f, 0, z + 12}, {2.5f, 1, 1.5f});
    for (float x : {-9.0f, 9.0f}) {
      meshObject(w, "Trunk", "Cylinder", "TreeTrunk", {x, 0.6f, z + 5}, {0.4f, 0.6f, 0.4f});
      meshObject(w, "Leaves", "Sphere", "TreeLeaves", {x, 2.0f, z + 5}, glm::vec3(2.2f));
    }
  }
  GameObject* squad = w.createObject("Squad");
  squad->setPosition({0, 0, 6});
  const char* skins[] = {"RunnerBlue", "RunnerRed", "RunnerGreen", "RunnerYellow", "RunnerPurple"};
  for (int i = 0; i < 50; ++i) {
    // Fermat spiral, as the squad stands.
    const float angle = float(i) * 2.39996f, radius = 0.28f * std::sqrt(float(i));
    GameObject* r = w.createObject("Runner", squad);
    r->setLocalPosition({radius * std::cos(angle), 0, radius * std::sin(angle)});
    auto* animator = r->addComponent<Animator>();
    animator->controller = "Runner";
    animator->setInteger("State", 1);
    r->addComponent<SkinnedMeshRenderer>()->material = skins[i % 5];
  }
  GameObject* cam = w.createObject("Main Camera");
  cam->addComponent<Camera>();
  auto* follow = cam->addComponent<CameraFollow>();
  follow->target = squad;
  GameObject* sun = w.createObject("Sun");
  sun->setRotation(quatFromEulerDegrees({50, -30, 0}));
  sun->addComponent<DirectionalLight>();
}

void drawCallsInRunWith50Runners(benchmark::State& state) {
  World world;
  installEngineSystems(world, EngineOptions{});
  auto* renders = world.addSystem<RenderSystem>(world);
  buildRun(world);
  for (auto _ : state) world.step(1.0f / 60.0f);
  state.counters["draw_calls"] = renders->stats().drawCalls;
  state.counters["triangles"] = double(renders->stats().triangles);
  state.counters["culled"] = renders->stats().culled;
}
BENCHMARK(drawCallsInRunWith50Runners)->Iterations(30);

// Building the DrawList from the world and planning it (cull, batch, pose) on the null renderer.
void buildAndSubmitFrameNull(benchmark::State& state) {
  World world;
  installEngineSystems(world, EngineOptions{});
  auto* renders = world.addSystem<RenderSystem>(world);
  buildRun(world);
  world.step(1.0f / 60.0f);
  const long before = bench::gAllocations.load();
  for (auto _ : state) renders->render(world);
  state.counters["allocs_per_frame"] =
      benchmark::Counter(double(bench::gAllocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(buildAndSubmitFrameNull)->Unit(benchmark::kMicrosecond);

// One frame at 720 x 1280 under the GL renderer, finished on the GPU (llvmpipe here).
void glFrame720x1280(benchmark::State& state) {
  std::string error;
  auto opened = Window::open({kFrame, "bench", false, true});
  error = opened.error();
  auto window = opened ? std::move(opened).value() : nullptr;
  if (!window) {
    state.SkipWithError(("no GL context: " + error).c_str());
    return;
  }
  World world;
  installEngineSystems(world, EngineOptions{});
  auto gl = GlRenderer::create();
  GlRenderer* raw = gl.get();
  auto* renders = world.addSystem<RenderSystem>(world, std::move(gl));
  renders->setViewport(kFrame);
  buildRun(world);
  world.step(1.0f / 60.0f);
  for (auto _ : state) {
    renders->render(world);
    benchmark::DoNotOptimize(raw->readPixels().rgba.data());
  }
  state.counters["draw_calls"] = renders->stats().drawCalls;
  renders->setBackend(std::make_unique<NullRenderer>());
}
BENCHMARK(glFrame720x1280)->Unit(benchmark::kMillisecond)->Iterations(20);

// The game scene in the run with 50 runners shown, as the game's own frame benchmark sets it up.
class MainRun {
 public:
  explicit MainRun(std::unique_ptr<RenderBackend> backend = std::make_unique<NullRenderer>()) {
    Random::seed(1);
    Services::of(world).setStore(&store_);
    Content::setCurrent(&content_);
    content_.loadLayers();
    content_.attachTo(world);
    installEngineSystems(world, EngineOptions{});
    renders = world.addSystem<RenderSystem>(world, std::move(backend));
    renders->setViewport(kFrame);
    if (!(error = world.loadSceneNow("Main")).empty()) return;
    world.step(1.0f / 60.0f);
    world.find("Canvas")->getComponent<Corvane::UIManager>()->SetGame();
    world.find("Squad/Runners Parent")->getComponent<game::SquadFormation>()->AddRunners(49, true);
    for (int i = 0; i < 60; ++i) world.step(1.0f / 60.0f);
    runners = world.find("Squad/Runners Parent")->childCount();
  }
  ~MainRun() {
    renders->setBackend(std::make_unique<NullRenderer>());
    Content::setCurrent(nullptr);
  }

  MemoryStore store_;
  Content content_{Content::defaultRoot()};
  World world;
  RenderSystem* renders = nullptr;
  std::string error;
  size_t runners = 0;
};

void mainSceneFrameNull(benchmark::State& state) {
  MainRun run;
  if (!run.error.empty()) {
    state.SkipWithError(run.error.c_str());
    return;
  }
  const long before = bench::gAllocations.load();
  for (auto _ : state) run.renders->render(run.world);
  state.counters["allocs_per_frame"] =
      benchmark::Counter(double(bench::gAllocations.load() - before), benchmark::Counter::kAvgIterations);
  state.counters["draw_calls"] = run.renders->stats().drawCalls;
  state.counters["runners"] = double(run.runners);
}
BENCHMARK(mainSceneFrameNull)->Unit(benchmark::kMicrosecond);

void mainSceneGlFrame720x1280(benchmark::State& state) {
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
  MainRun run(std::move(gl));
  for (auto _ : state) {
    run.renders->render(run.world);
    benchmark::DoNotOptimize(raw->readPixels().rgba.data());
  }
  state.counters["draw_calls"] = run.renders->stats().drawCalls;
  state.counters["triangles"] = double(run.renders->stats().triangles);
}
BENCHMARK(mainSceneGlFrame720x1280)->Unit(benchmark::kMillisecond)->Iterations(20);

// The GL back end's CPU part of a frame of the game scene with 50 runners: the plan and the GL
// calls that submit it (Mesa's llvmpipe here), timed without the resolve that waits for the
// rasterizer and without the read-back; the draw list is gathered by the scene's render system
// outside the timing. Also the main-thread allocations per frame.
void mainSceneGlCpuPart720x1280(benchmark::State& state) {
  std::string error;
  auto opened = Window::open({kFrame, "bench", false, true});
  error = opened.error();
  auto window = opened ? std::move(opened).value() : nullptr;
  auto gl = window ? GlRenderer::create() : nullptr;
  if (!gl) {
    state.SkipWithError(("no GL context: " + error).c_str());
    return;
  }
  MainRun run;
  if (!run.error.empty()) {
    state.SkipWithError(run.error.c_str());
    return;
  }
  run.renders->render(run.world);
  const DrawList& list = run.renders->drawList();
  for (int i = 0; i < 3; ++i) {
    gl->render(list);
    benchmark::DoNotOptimize(gl->readPixels().rgba.data());
  }
  long allocations = 0;
  long newAllocations = 0;
  long frames = 0;
  for (auto _ : state) {
    const long before = bench::tAllocations;
    const long newBefore = bench::tNewAllocations;
    gl->submit(list);
    state.PauseTiming();
    gl->resolve();
    allocations += bench::tAllocations - before;
    newAllocations += bench::tNewAllocations - newBefore;
    ++frames;
    benchmark::DoNotOptimize(gl->readPixels().rgba.data());
    state.ResumeTiming();
  }
  // Every allocation on the main thread, the driver's included, and those of C++ code alone: the
  // back end makes none of its own, so the latter is the back end's figure.
  state.counters["allocs_per_frame"] = double(allocations) / double(frames);
  state.counters["new_allocs_per_frame"] = double(newAllocations) / double(frames);
  state.counters["draw_calls"] = gl->stats().drawCalls;
  state.counters["runners"] = double(run.runners);
}
BENCHMARK(mainSceneGlCpuPart720x1280)->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5);

// The planning alone (the same code both back ends run) on that frame's draw list.
void mainScenePlanOnly(benchmark::State& state) {
  MainRun run;
  if (!run.error.empty()) {
    state.SkipWithError(run.error.c_str());
    return;
  }
  run.renders->render(run.world);
  FramePlanner planner(MeshLibrary::shared(), FontAtlas::shared());
  FramePlan plan;
  planner.plan(run.renders->drawList(), plan);
  const long before = bench::tAllocations;
  for (auto _ : state) planner.plan(run.renders->drawList(), plan);
  state.counters["allocs_per_frame"] =
      benchmark::Counter(double(bench::tAllocations - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(mainScenePlanOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  installLibraryAllocators();
  Log::setEchoToStderr(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
