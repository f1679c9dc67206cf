/*
 * Times sound synthesis and the audio device's work per frame. The synthesis benchmarks take their
 * recipes from one bank that is loaded on first use and then shared. The device benchmarks
 * synthesize a single clip from that bank, upload it and start it on the asked number of voices
 * before their timed loop, so that only update or render is measured.
 */
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/Synth.h"
#include "platform/core/Log.h"

namespace {

using namespace platform;

const SoundBank& gameSounds() {
  static const SoundBank bank = [] {
    SoundBank b;
    (void)SoundBank::load(std::filesystem::path(CROWDRUN_SOURCE_DIR) / "content/sounds.json", b);
    return b;
  }();
  return bank;
}

// Building every game sound effect, as a cold start does.
void synthesizeGameSounds(benchmark::State& state) {
  const SoundBank& bank = gameSounds();
  for (auto _ : state) {
    for (const std::string& name : bank.names())
      if (const SynthRecipe* recipe = bank.find(name)) benchmark::DoNotOptimize(synthesize(*recipe, name));
  }
}
BENCHMARK(synthesizeGameSounds)->Unit(benchmark::kMillisecond);

// One theme's music, as the first level of that theme builds it.
void synthesizeThemeTrack(benchmark::State& state) {
  const SynthTrack* track = gameSounds().findTrack("music_meadow");
  for (auto _ : state) benchmark::DoNotOptimize(synthesize(*track, "music_meadow"));
}
BENCHMARK(synthesizeThemeTrack)->Unit(benchmark::kMillisecond);

// All voices share one uploaded buffer, so the count changes the number of voices and not the clip
// data. The caller owns the voices and must keep the vector for the whole timed loop.
std::vector<std::unique_ptr<Voice>> playingVoices(AudioDevice& device, int count) {
  const SoundBank& bank = gameSounds();
  const auto buffer = device.upload(std::make_shared<AudioClip>(synthesize(*bank.find("gate_pass"), "gate_pass")));
  std::vector<std::unique_ptr<Voice>> voices;
  for (int i = 0; i < count; ++i) {
    voices.push_back(device.createVoice());
    voices.back()->setBuffer(buffer);
    // Looped, so that the load stays the same however many iterations the library chooses to run.
    voices.back()->setLoop(true);
    voices.back()->play();
  }
  return voices;
}

// Per-frame cost of keeping silent voices in game time.
void silentFrame(benchmark::State& state) {
  AudioDevice device(AudioMode::Silent);
  const auto voices = playingVoices(device, int(state.range(0)));
  for (auto _ : state) device.update(1.0f / 60.0f);
}
BENCHMARK(silentFrame)->Arg(16)->Arg(128);

// Mixing one 60 Hz frame of audio with that many voices playing.
void mixFrame(benchmark::State& state) {
  AudioDevice device(AudioMode::Loopback, 44100);
  const auto voices = playingVoices(device, int(state.range(0)));
  // 44100 / 60 divides exactly, to 735, so no part of a frame is lost to integer division.
  for (auto _ : state) benchmark::DoNotOptimize(device.render(44100 / 60));
}
BENCHMARK(mixFrame)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  platform::Log::setEchoToStderr(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
