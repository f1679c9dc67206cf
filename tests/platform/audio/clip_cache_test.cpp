/*
 * Tests the path from a sound's name to its samples: ClipLibrary resolves a name to a recipe, the
 * recipe's key names a file in ClipCache, and make either reads that file or synthesises the clip
 * and stores it. Results are compared with a synthesis that bypasses the cache. Further tests make
 * clips on a worker while frames run, write one as a WAV file through the validator program, and
 * measure levels.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <filesystem>
#include <fstream>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClipLibrary.h"
#include "support/Harness.h"
#include "support/Program.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

const fs::path kContent = fs::path(CROWDRUN_SOURCE_DIR) / "content";

// The reference result, made without touching the cache. A recipe without a track must have an
// effect, because that is what is dereferenced then.
AudioClip fresh(const ClipRecipe& r) { return r.track ? synthesize(*r.track, r.name) : synthesize(*r.effect, r.name); }

TEST(ClipCache, EveryGameSoundReadBackFromTheCacheIsTheFreshSynthesisSampleForSample) {
  testing::TempDir dir;
  // The directory starts empty, so the first make of each sound has to synthesise it and leave a
  // file behind for the read below.
  const ClipCache cache(dir.path());
  const ClipLibrary library(kContent);
  for (const std::string& name : library.bank().names()) {
    ClipRecipe recipe;
    ASSERT_EQ(library.resolve(name, recipe), "") << name;
    AudioClip made, cached;
    ASSERT_EQ(ClipLibrary::make(recipe, cache, made), "") << name;
    ASSERT_TRUE(fs::exists(cache.file(recipe.key()))) << name;
    ASSERT_TRUE(cache.read(recipe.key(), cached)) << name;
    const AudioClip expected = fresh(recipe);
    EXPECT_EQ(cached.samples, expected.samples) << name;
    EXPECT_EQ(cached.sampleRate, expected.sampleRate) << name;
    EXPECT_EQ(made.samples, expected.samples) << name;
    // The recipe's own length must equal the synthesised one exactly, since it can be used before
    // the samples exist.
    EXPECT_EQ(recipe.seconds(), expected.duration()) << name << ": the length known without synthesis";
  }
}

TEST(ClipCache, AStoredClipIsWhatMakeReturnsAndADamagedOneIsMadeAgainAndReplaced) {
  testing::TempDir dir;
  const ClipCache cache(dir.path());
  ClipRecipe recipe;
  ASSERT_EQ(ClipLibrary(kContent).resolve("coin", recipe), "");
  const AudioClip expected = fresh(recipe);
  const fs::path file = cache.file(recipe.key());

  // One sample is changed so that a clip read from the file can be told from a newly made one,
  // which would otherwise be identical.
  AudioClip marked = expected;
  marked.samples[0] = 1234;
  cache.write(recipe.key(), marked);
  AudioClip out;
  ASSERT_EQ(ClipLibrary::make(recipe, cache, out), "");
  EXPECT_EQ(out.samples[0], 1234) << "the file is read, not the recipe synthesised";

  struct Case {
    const char* what;
    void (*damage)(const fs::path& file, const ClipCache& cache);
  };
  // Samples are 16 bits, so cutting 2 bytes removes exactly one and appending "xx" adds one; both
  // leave whole samples, and only a stored length can reveal them. The last case is a well-formed
  // file whose content belongs to key 42, so the key has to be checked against the file's content,
  // not just its name.
  const Case cases[] = {
      {"cut short", [](const fs::path& f, const ClipCache&) { fs::resize_file(f, fs::file_size(f) - 2); }},
      {"one sample too many", [](const fs::path& f, const ClipCache&) { std::ofstream(f, std::ios::app) << "xx"; }},
      {"not a clip", [](const fs::path& f, const ClipCache&) { std::ofstream(f, std::ios::trunc) << "hello"; }},
      {"another key's file",
       [](const fs::path& f, const ClipCache& c) {
         AudioClip other;
         other.samples = {1, 2, 3};
         c.write(42, other);
         fs::rename(c.file(42), f);
       }},
  };
  for (const Case& c : cases) {
    // Stores the marked clip again for each case. If a damaged file were accepted, its altered
    // first sample would show up in the comparison with the expected samples.
    cache.write(recipe.key(), marked);
    c.damage(file, cache);
    AudioClip read;
    EXPECT_FALSE(cache.read(recipe.key(), read)) << c.what;
    ASSERT_EQ(ClipLibrary::make(recipe, cache, out), "") << c.what;
    EXPECT_EQ(out.samples, expected.samples) << c.what;
    ASSERT_TRUE(cache.read(recipe.key(), read)) << c.what << ": replaced";
    EXPECT_EQ(read.samples, expected.samples) << c.what;
  }
}

TEST(ClipCache, TheKeyFollowsEveryValueTheSamplesDependOn) {
  SynthRecipe base;
  // Steps and harmony are filled in because the changes below index the second step and
  // dereference the harmony.
  base.steps = {0.0f, 7.0f};
  base.harmony = SynthTone{Waveform::Square, 2.0f, 0.3f};
  const uint64_t key = synthKey(base);
  // A copy has its own step storage, so an equal key shows that the values are hashed and not the
  // addresses.
  EXPECT_EQ(synthKey(SynthRecipe(base)), key);
  EXPECT_NE(synthKey(base, 22050), key);
  // Each entry changes one value and must choose one that differs from the base, or the keys would
  // rightly be equal. A field added to the recipe needs an entry here.
  void (*const changes[])(SynthRecipe&) = {
      [](SynthRecipe& r) { r.waveform = Waveform::Saw; },  [](SynthRecipe& r) { r.frequency = 441.0f; },
      [](SynthRecipe& r) { r.endFrequency = 220.0f; },     [](SynthRecipe& r) { r.duration = 0.2f; },
      [](SynthRecipe& r) { r.attack = 0.01f; },            [](SynthRecipe& r) { r.decay = 0.02f; },
      [](SynthRecipe& r) { r.volume = 0.5f; },             [](SynthRecipe& r) { r.steps[1] = 5.0f; },
      [](SynthRecipe& r) { r.steps.push_back(0.0f); },     [](SynthRecipe& r) { r.harmony->ratio = 3.0f; },
      [](SynthRecipe& r) { r.harmony->volume = 0.2f; },    [](SynthRecipe& r) { r.harmony.reset(); },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    SynthRecipe changed = base;
    changes[i](changed);
    EXPECT_NE(synthKey(changed), key) << "change " << i;
  }

  SynthTrack track;
  track.voices.push_back(SynthVoice{});
  // The other track holds the same note and rest in swapped order, so the key must depend on where
  // a rest stands, not just on how many there are.
  track.voices[0].notes = {0.0f, std::nullopt};
  const uint64_t trackKey = synthKey(track);
  SynthTrack rest = track;
  rest.voices[0].notes = {std::nullopt, 0.0f};
  SynthTrack slower = track;
  slower.tempo = 100.0f;
  EXPECT_NE(synthKey(rest), trackKey);
  EXPECT_NE(synthKey(slower), trackKey);
}

// A device with an output: music asked for at load is made on the worker while frames run.
class BackgroundClipsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(audio->device().mode(), AudioMode::Loopback); }
  double energy(float seconds) {
    double sum = 0;
    for (float s : audio->device().render(int(seconds * 44100))) sum += double(s) * s;
    return sum;
  }

  // Declared before the harness so that it is destroyed after it: the world and its audio system
  // are gone before the cache directory is.
  testing::TempDir dir;
  testing::Harness h;
  AudioSystem* audio =
      h.world.addSystem<AudioSystem>(AudioMode::Loopback, kContent, ClipLoading{ClipCache(dir.path()), true});
};

TEST_F(BackgroundClipsTest, ATrackPlayedBeforeItIsMadeStartsWhenReadyAndIsCachedForTheNextRun) {
  auto* source = h.world.createObject("Music")->addComponent<AudioSource>();
  source->setLoop(true);
  source->setClip("music_menu");
  source->play();
  EXPECT_EQ(audio->clipsPending(), 1u);
  EXPECT_TRUE(source->isPlaying()) << "playing as far as the game can tell";
  // The pause gives the worker real time, at least 5 s over the full 5000 frames. Leaving as soon
  // as nothing is pending keeps the usual run short, and the limit turns a stuck worker into a
  // failure instead of a hang.
  for (int frame = 0; frame < 5000 && audio->clipsPending() > 0; ++frame) {
    h.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(audio->clipsPending(), 0u) << "made while frames ran";
  EXPECT_TRUE(source->isPlaying());
  EXPECT_GT(energy(0.5f), 1.0);

  // The music has to be silent before the effect is checked, because the energy below is measured
  // over the whole mix.
  source->stop();
  auto* effect = h.world.createObject("Effect")->addComponent<AudioSource>();
  effect->setClip("coin");
  effect->play();
  effect->stop();
  // Waits for the effect's clip without stepping frames. The stop came first, so a clip that
  // arrives late must not start the source.
  audio->finishClips();
  EXPECT_EQ(energy(0.2f), 0.0) << "stopped while waiting: it does not start when ready";

  ClipRecipe recipe;
  // A separate library and cache on the same directory stand in for the next run, which shares
  // only the files with this one.
  ClipLibrary library(kContent);
  ASSERT_EQ(library.resolve("music_menu", recipe), "");
  AudioClip cached;
  ASSERT_TRUE(ClipCache(dir.path()).read(recipe.key(), cached));
  EXPECT_EQ(cached.samples, fresh(recipe).samples);
}

TEST(RenderClip, TheValidatorWritesASoundAsAWavFileAndMeasuresIt) {
  testing::TempDir dir;
  const fs::path wav = dir.path() / "gun.wav";
  // Standard error is merged into standard output because popen reads just the latter, and the
  // message for an unknown sound is searched in the same text.
  const std::string cmd = std::string(CROWDRUN_VALIDATOR) + " --render-clip gun_shot " + wav.string() + " 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  std::string out;
  char buf[512];
  while (pipe && fgets(buf, sizeof buf, pipe)) out += buf;
  // pclose waits for the validator to finish, so the WAV file is complete before it is loaded
  // below.
  ASSERT_EQ(pclose(pipe), 0) << out;
  EXPECT_NE(out.find("gun_shot: "), std::string::npos) << out;
  EXPECT_NE(out.find(" dBFS"), std::string::npos) << out;
  AudioClip read;
  ASSERT_EQ(loadWav(wav, read), "");
  ClipRecipe recipe;
  ASSERT_EQ(ClipLibrary(kContent).resolve("gun_shot", recipe), "");
  EXPECT_EQ(read.samples, fresh(recipe).samples);
  EXPECT_EQ(read.sampleRate, kSynthSampleRate);

  const std::string bad = std::string(CROWDRUN_VALIDATOR) + " --render-clip gun_shoot " + wav.string() + " 2>&1";
  pipe = popen(bad.c_str(), "r");
  out.clear();
  while (pipe && fgets(buf, sizeof buf, pipe)) out += buf;
  EXPECT_NE(pclose(pipe), 0);
  EXPECT_NE(out.find("unknown sound \"gun_shoot\""), std::string::npos) << out;
}

TEST(ClipLevels, PeakRmsAndClippedSamples) {
  AudioClip clip;
  // Two of four samples are at full scale, so the mean square is 0.5 and the RMS level is 10 *
  // log10(0.5), about -3.01 dB. Both the positive and the negative extreme count as clipped.
  clip.samples = {32767, -32767, 0, 0};
  const ClipLevels full = measureLevels(clip);
  EXPECT_NEAR(full.peakDb, 0.0, 1e-9);
  EXPECT_NEAR(full.rmsDb, -3.0103, 1e-3);
  EXPECT_EQ(full.clipped, 2u);
  clip.samples = {0, 0};
  // The peak is 0 and its logarithm has no finite value, so silence is reported as infinite rather
  // than as some very low number.
  EXPECT_TRUE(std::isinf(measureLevels(clip).peakDb));
}

}  // namespace
}  // namespace platform
