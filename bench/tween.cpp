#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/World.h"
#include "platform/tween/TweenSystem.h"
#include "platform/tween/Tweens.h"

namespace {

// One frame of the tween system with `count` objects patrolling under endless yoyo tweens,
// half of them moving and half scaling. Goal: 1,000 tweens within 50 µs a frame.
void tweenFrame(benchmark::State& state) {
  platform::World world;
  auto* tweens = world.addSystem<platform::TweenSystem>();
  const int count = int(state.range(0));
  for (int i = 0; i < count; ++i) {
    platform::GameObject* object = world.createObject("Obstacle");
    object->setPosition({-2.0f, 0.0f, float(i)});
    platform::Tween tween = i % 2 ? platform::tweenScale(*object, platform::Vec3(1.5f), 1.0f + 0.001f * float(i))
                                  : platform::tweenPosition(*object, {2.0f, 0.0f, float(i)}, 1.0f + 0.001f * float(i));
    tween.setEase(platform::Ease::InOutSine).setLoops(-1, platform::LoopType::Yoyo);
  }
  for (auto _ : state) tweens->advance(1.0f / 60.0f);
  state.counters["tweens"] = double(tweens->activeCount());
}
BENCHMARK(tweenFrame)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
