// Engine core costs: template instantiation and destruction, a frame of many per-frame hooks.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "AllocationCounter.h"
#include "BenchMain.h"
#include "platform/core/World.h"
#include "platform/data/Content.h"
#include "platform/data/Reflect.h"

namespace platform {
namespace {

// The hook does one float addition, so the frame's time is mostly what the world spends reaching
// 10000 hooks.
class Spin : public Component {
 public:
  float angle = 0.0f;
  void onUpdate() override { angle += 0.01f; }
};
PLATFORM_REGISTER_COMPONENT(Spin) { t.field("angle", &Spin::angle); }

void BM_FrameOf10000PerFrameHooks(benchmark::State& state) {
  World world;
  for (int i = 0; i < 10000; ++i) world.createObject("o")->addComponent<Spin>();
  // Three frames run first, so that what the first ones set up is in neither the time nor the
  // count.
  for (int i = 0; i < 3; ++i) world.step(1.0f / 60.0f);
  const long before = bench::gAllocations.load();
  long frames = 0;
  for (auto _ : state) {
    world.step(1.0f / 60.0f);
    ++frames;
  }
  state.counters["allocs_per_frame"] = double(bench::gAllocations.load() - before) / double(frames);
  // The inverted rate is elapsed time over hooks: 100 frames in 0.05 s give 0.05 / 1000000 = 5e-8
  // s, printed as 50n.
  state.counters["ns_per_hook"] =
      benchmark::Counter(double(frames) * 10000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameOf10000PerFrameHooks)->Unit(benchmark::kMicrosecond);

void BM_InstantiateAndDestroy1000(benchmark::State& state) {
  Content content(std::filesystem::path(CROWDRUN_SOURCE_DIR) / "tests" / "fixtures" / "bench");
  content.loadLayers();
  Content::setCurrent(&content);
  World world;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) content.instantiate(world, "Crate");
    // The loop walks a copy of the roots, so a change that destroy makes to the world's own list
    // cannot invalidate it.
    for (auto* root : std::vector<GameObject*>(world.roots())) world.destroy(root);
    // Stepping inside the timing also counts whatever the world puts off until its next frame.
    world.step(1.0f / 60.0f);
  }
  // The content is a local, so the global pointer to it is cleared before it goes.
  Content::setCurrent(nullptr);
}
BENCHMARK(BM_InstantiateAndDestroy1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform

CROWDRUN_BENCHMARK_MAIN()
