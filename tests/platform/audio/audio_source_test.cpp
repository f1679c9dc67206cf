/*
 * Tests the AudioSource component in a world, from scene loading to playback. Sources come either
 * from a scene written to a temporary file, which exercises field parsing and validation, or from
 * addSource at run time. The fixtures add an AudioSystem in Loopback mode to measure what is
 * heard, or in Silent mode to follow playing state through game frames.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/data/Reflect.h"
#include "support/Harness.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Sum of squares: exactly 0 for silence, above 1.0 for what the tests count as heard.
double energy(const std::vector<float>& samples) {
  double sum = 0;
  for (float s : samples) sum += double(s) * s;
  return sum;
}

// A scene with one "Speaker" object carrying an AudioSource with the given fields.
std::string speakerScene(const std::string& fields) {
  // The separating comma is added only when there are fields, since a trailing one would make the
  // JSON invalid and hide the error under test.
  return R"({"objects": [{"name": "Speaker", "components": [{"type": "AudioSource")" +
         (fields.empty() ? "" : ", " + fields) + "}]}]}";
}

class AudioSourceTest : public ::testing::Test {
 protected:
  // Runs after failed tests too. Tests that never wrote a scene are fine, because removing a file
  // that does not exist is no error.
  ~AudioSourceTest() override { fs::remove(sceneFile); }

  std::string loadScene(const std::string& json) {
    // The temporary stream closes at the end of this statement, so the loader sees the whole text.
    // The result is the load error, empty on success.
    std::ofstream(sceneFile) << json;
    return h.content.buildSceneFile(h.world, sceneFile);
  }
  AudioSource* speaker() { return h.component<AudioSource>("Speaker"); }
  AudioSource* addSource(const std::string& clip) {
    // The object's name appears in logged errors, and the test of an unknown clip name looks for
    // it.
    auto* source = h.world.createObject("Runtime")->addComponent<AudioSource>();
    source->setClip(clip);
    return source;
  }

  testing::Harness h;
  // The process id keeps test processes running in parallel from overwriting each other's scene.
  fs::path sceneFile = fs::temp_directory_path() / ("audio_source_" + std::to_string(getpid()) + ".json");
};

// The base class, and with it the world, is constructed before the audio member, so the system can
// be added in the initialiser.
class LoopbackSourceTest : public AudioSourceTest {
 protected:
  void SetUp() override { ASSERT_EQ(audio->device().mode(), AudioMode::Loopback); }
  double renderEnergy(float seconds) { return energy(audio->device().render(int(seconds * 44100))); }

  AudioSystem* audio = h.world.addSystem<AudioSystem>(AudioMode::Loopback);
};

class SilentSourceTest : public AudioSourceTest {
 protected:
  AudioSystem* audio = h.world.addSystem<AudioSystem>(AudioMode::Silent);
};

TEST_F(LoopbackSourceTest, SceneSourceWithPlayOnAwakeIsHeardUntilStoppedThroughItsBinding) {
  ASSERT_EQ(loadScene(speakerScene(R"("clip": "boss_hit", "loop": true, "playOnAwake": true)")), "");
  ASSERT_TRUE(speaker()->isPlaying());
  EXPECT_GT(renderEnergy(0.5f), 1.0);
  EXPECT_TRUE(speaker()->isPlaying()) << "a looping source outlasts its 0.3 s clip";

  // Goes through the reflected method by name, the way scene data would reach it, rather than
  // calling stop directly.
  Registry::instance().find<AudioSource>()->method("Stop")->call(*speaker(), nullptr);
  EXPECT_FALSE(speaker()->isPlaying());
  EXPECT_EQ(renderEnergy(0.1f), 0.0);
}

TEST_F(LoopbackSourceTest, VolumeAndMuteSilenceAPlayingSource) {
  struct Case {
    const char* what;
    void (*change)(AudioSource&);
    bool heard;
  };
  const Case cases[] = {
      {"unchanged", [](AudioSource&) {}, true},
      {"volume 0", [](AudioSource& s) { s.setVolume(0.0f); }, false},
      {"muted", [](AudioSource& s) { s.setMute(true); }, false},
  };
  for (const Case& c : cases) {
    AudioSource* source = addSource("gate_pass");
    source->play();
    // Applied after play, so the change has to reach a voice that is already sounding.
    c.change(*source);
    EXPECT_EQ(renderEnergy(0.1f) > 1.0, c.heard) << c.what;
    // Silence is not the same as stopped: a muted source goes on playing and could be heard again
    // later.
    EXPECT_TRUE(source->isPlaying()) << c.what;
    // Removes the source and runs a frame before the next case, so that its sound cannot count for
    // the following one.
    h.world.destroy(&source->gameObject());
    h.step();
  }
}

TEST_F(SilentSourceTest, IsPlayingFollowsGameTimeWithoutADevice) {
  struct Case {
    const char* what;
    float pitch;
    bool loop;
    int frames;  // at 1/60 s; "coin" lasts 0.14 s
    bool playing;
  };
  // 7 frames are 0.117 s, short of the clip's 0.14 s, and 9 are 0.15 s. At double pitch the clip
  // lasts 0.07 s and 5 frames are 0.083 s.
  const Case cases[] = {
      {"within the clip", 1.0f, false, 7, true},
      {"past the clip", 1.0f, false, 9, false},
      {"double pitch", 2.0f, false, 5, false},
      {"looping", 1.0f, true, 120, true},
  };
  for (const Case& c : cases) {
    AudioSource* source = addSource("coin");
    source->setPitch(c.pitch);
    source->setLoop(c.loop);
    source->play();
    h.step(c.frames);
    EXPECT_EQ(source->isPlaying(), c.playing) << c.what;
    h.world.destroy(&source->gameObject());
  }
}

TEST_F(SilentSourceTest, DeactivatingStopsTheSourceAndAnInactiveOneDoesNotStart) {
  AudioSource* source = addSource("game_over");
  source->play();
  source->gameObject().setActive(false);
  EXPECT_FALSE(source->isPlaying());
  // Play on an inactive object is ignored, not remembered, so an explicit play follows the
  // reactivation below.
  source->play();
  EXPECT_FALSE(source->isPlaying());
  source->gameObject().setActive(true);
  source->play();
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(SilentSourceTest, ChangingTheClipAtRunTimeStopsItAndABadNameIsLoggedOnce) {
  AudioSource* source = addSource("game_over");
  source->play();
  source->setClip("coin");
  EXPECT_FALSE(source->isPlaying());
  source->play();
  // 9 frames are 0.15 s, just past the new clip.
  h.step(9);
  EXPECT_FALSE(source->isPlaying()) << "now plays the 0.14 s coin clip";

  // Cleared here so that the count covers setClip and play together: the bad name may be reported
  // by one of them, not by both.
  Log::clear();
  source->setClip("no_such_sound");
  source->play();
  EXPECT_FALSE(source->isPlaying());
  ASSERT_EQ(Log::lines().size(), 1u);
  EXPECT_THAT(Log::lines()[0].text, HasSubstr("Runtime: AudioSource.clip: unknown sound \"no_such_sound\""));
}

TEST_F(SilentSourceTest, BadSceneValuesFailTheLoadNamingObjectComponentAndField) {
  struct Case {
    std::string fields;
    std::string error;
  };
  // Each message names the object, the component and the field. Wrong values are caught after
  // parsing, while the wrong type of "loop" fails in parsing and has the form "AudioSource.loop".
  const Case cases[] = {
      {R"("clip": "cion")", "Speaker: AudioSource: clip: unknown sound \"cion\""},
      {R"("clip": "sounds/missing.wav")", "Speaker: AudioSource: clip: "},
      {R"("clip": "../secret.wav")", "Speaker: AudioSource: clip: sound file \"../secret.wav\" must be a path inside"},
      {R"("volume": 1.5)", "Speaker: AudioSource: volume: must be between 0 and 1"},
      {R"("pitch": 0)", "Speaker: AudioSource: pitch: must be greater than 0"},
      {R"("loop": "yes")", "Speaker: AudioSource.loop: "},
  };
  for (const Case& c : cases) EXPECT_THAT(loadScene(speakerScene(c.fields)), HasSubstr(c.error)) << c.fields;
  // Valid values must load, which shows that the failures above come from the values and not from
  // the scene around them.
  EXPECT_EQ(loadScene(speakerScene(R"("clip": "coin", "volume": 0.5, "pitch": 1.2, "mute": true)")), "");
}

TEST(AudioSourceValidation, ClipNamesAreCheckedWithoutAnAudioSystem) {
  // Scenes can be checked without any sound output, so the clip check has to work in a world that
  // has no AudioSystem.
  World bare;
  EXPECT_EQ(AudioSystem::checkClip(bare, "coin"), "");
  EXPECT_THAT(AudioSystem::checkClip(bare, "cion"), HasSubstr("unknown sound \"cion\""));
}

}  // namespace
}  // namespace platform
