/*
 * Tests voices and buffers on an AudioDevice without needing a sound card. In Loopback mode the
 * test pulls mixed samples itself with render, so it can measure loudness and count how long a
 * clip lasts; time moves only as far as it renders. In Silent mode there is nothing to hear, and
 * update advances the voices by game time instead. The last tests cover the fallback when no
 * output exists and voices that live longer than their device.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "platform/audio/AudioDevice.h"
#include "platform/core/Log.h"

namespace platform {
namespace {

// Shared by the clips and the loopback device, so one clip sample is one output frame at pitch 1
// and seconds convert to frames directly.
constexpr int kRate = 44100;

// A 440 Hz sine at about a third of full scale, loud enough to measure without clipping. The
// length is rounded down to whole samples: 0.5 s gives 22050.
std::shared_ptr<const AudioClip> toneClip(float seconds) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = "tone";
  clip->sampleRate = kRate;
  clip->samples.resize(size_t(seconds * kRate));
  for (size_t i = 0; i < clip->samples.size(); ++i)
    clip->samples[i] = int16_t(12000 * std::sin(2 * std::numbers::pi * 440.0 * double(i) / kRate));
  return clip;
}

// Sum of squares, so positive and negative samples cannot cancel. It is exactly 0 only if each
// sample is 0, which lets the tests demand true silence and use 1.0 as the mark for audible.
double energy(const std::vector<float>& samples) {
  double sum = 0;
  for (float s : samples) sum += double(s) * s;
  return sum;
}

class LoopbackTest : public ::testing::Test {
 protected:
  // A failed assertion here skips the test body, so no test goes on to measure a device that fell
  // back to another mode.
  void SetUp() override { ASSERT_EQ(device.mode(), AudioMode::Loopback); }

  std::unique_ptr<Voice> voiceWith(float clipSeconds) {
    auto voice = device.createVoice();
    voice->setBuffer(device.upload(toneClip(clipSeconds)));
    return voice;
  }
  std::vector<float> renderSeconds(float seconds) { return device.render(int(seconds * kRate)); }
  // Frames mixed until the voice reports it stopped, in blocks small enough for the tolerance.
  int framesUntilStopped(Voice& voice, int limit) {
    // 64 frames are about 1.5 ms, well inside the 0.01 s tolerance of the callers. The limit ends
    // the loop if a voice never stops; the result is then about 1 s, far from the expected
    // lengths.
    constexpr int kBlock = 64;
    int frames = 0;
    while (voice.isPlaying() && frames < limit) {
      device.render(kBlock);
      frames += kBlock;
    }
    return frames;
  }

  AudioDevice device{AudioMode::Loopback, kRate};
};

TEST_F(LoopbackTest, PlayedVoiceIsHeardUnlessItsGainIsZero) {
  struct Case {
    float gain;
    bool heard;
  };
  for (const Case c : {Case{1.0f, true}, Case{0.5f, true}, Case{0.0f, false}}) {
    // A new voice for each case. The previous one is destroyed with half its clip unplayed, and
    // must fall silent with that, or the gain 0 case would still hear it.
    auto voice = voiceWith(0.2f);
    voice->setGain(c.gain);
    voice->play();
    EXPECT_EQ(energy(renderSeconds(0.1f)) > 1.0, c.heard) << "gain " << c.gain;
  }
}

TEST_F(LoopbackTest, NothingIsHeardBeforePlayOrAfterTheClipEnds) {
  auto voice = voiceWith(0.1f);
  EXPECT_EQ(energy(renderSeconds(0.05f)), 0.0);
  voice->play();
  EXPECT_GT(energy(renderSeconds(0.05f)), 1.0);
  // Together with the 0.05 s above this makes 0.15 s since play, past the end of the 0.1 s clip.
  renderSeconds(0.1f);
  EXPECT_FALSE(voice->isPlaying());
  EXPECT_EQ(energy(renderSeconds(0.05f)), 0.0);
}

TEST_F(LoopbackTest, LoopingVoiceOutlastsItsClipAndStopSilencesIt) {
  auto looping = voiceWith(0.1f);
  looping->setLoop(true);
  looping->play();
  // Three and a half passes of the 0.1 s clip, so the voice must have wraped several times.
  renderSeconds(0.35f);
  EXPECT_TRUE(looping->isPlaying());
  EXPECT_GT(energy(renderSeconds(0.05f)), 1.0);

  looping->stop();
  EXPECT_FALSE(looping->isPlaying());
  EXPECT_EQ(energy(renderSeconds(0.05f)), 0.0);
}

TEST_F(LoopbackTest, PitchScalesHowLongAClipPlays) {
  constexpr float kClip = 0.2f;
  // The expected length is the clip divided by the pitch: 0.4 s, 0.2 s and 0.1 s.
  for (const float pitch : {0.5f, 1.0f, 2.0f}) {
    auto voice = voiceWith(kClip);
    voice->setPitch(pitch);
    voice->play();
    const float seconds = float(framesUntilStopped(*voice, kRate)) / kRate;
    EXPECT_NEAR(seconds, kClip / pitch, 0.01f) << "pitch " << pitch;
  }
}

TEST_F(LoopbackTest, PlayRestartsAVoiceThatIsAlreadyPlaying) {
  auto voice = voiceWith(0.2f);
  voice->play();
  renderSeconds(0.15f);
  // Called with 0.05 s left. A restart plays the full 0.2 s again, while a call that was ignored
  // would stop after 0.05 s.
  voice->play();
  EXPECT_NEAR(float(framesUntilStopped(*voice, kRate)) / kRate, 0.2f, 0.01f);
}

TEST(SilentAudio, HeadlessDeviceSaysSoOnceAndStaysSilent) {
  // The log is shared by the whole process, so lines from earlier tests must go before counting.
  Log::clear();
  AudioDevice device(AudioMode::Silent);
  EXPECT_TRUE(device.silent());
  ASSERT_EQ(Log::lines().size(), 1u);
  EXPECT_EQ(Log::lines()[0].level, LogLevel::Info);
}

// Game code polls isPlaying(); without output it must follow game time the way a device would.
TEST(SilentAudio, VoiceStateFollowsGameTime) {
  struct Case {
    const char* what;
    float pitch;
    bool loop;
    float elapsed;
    bool playing;
  };
  // The clip lasts 0.5 s. Double pitch makes that 0.25 s, already over at 0.3 s; half pitch makes
  // it 1 s, still running at 0.9 s.
  const Case cases[] = {
      {"within the clip", 1.0f, false, 0.45f, true},
      {"past the clip", 1.0f, false, 0.55f, false},
      {"double pitch halves the length", 2.0f, false, 0.3f, false},
      {"half pitch doubles the length", 0.5f, false, 0.9f, true},
      {"a loop never ends", 1.0f, true, 5.0f, true},
  };
  AudioDevice device(AudioMode::Silent);
  const auto buffer = device.upload(toneClip(0.5f));
  for (const Case& c : cases) {
    auto voice = device.createVoice();
    voice->setBuffer(buffer);
    voice->setPitch(c.pitch);
    voice->setLoop(c.loop);
    voice->play();
    // Advances in frame-sized steps rather than one jump. The small margin keeps rounding in the
    // sum from adding a step: 0.45 s must be 9 steps, as a tenth would reach the clip's end.
    for (float t = 0; t < c.elapsed - 1e-4f; t += 0.05f) device.update(0.05f);
    EXPECT_EQ(voice->isPlaying(), c.playing) << c.what;
  }
}

TEST(SilentAudio, StopAndReplayRestartTheClipTime) {
  AudioDevice device(AudioMode::Silent);
  auto voice = device.createVoice();
  voice->setBuffer(device.upload(toneClip(0.5f)));
  voice->play();
  device.update(0.4f);
  // Without the restart the clip would have run 0.8 s of its 0.5 s and be over; with it, it stands
  // at 0.4 s.
  voice->play();
  device.update(0.4f);
  EXPECT_TRUE(voice->isPlaying());
  voice->stop();
  EXPECT_FALSE(voice->isPlaying());
  device.update(0.01f);
  EXPECT_FALSE(voice->isPlaying());

  // With no buffer there is nothing to play, so play must leave the voice stopped.
  voice->setBuffer(nullptr);
  voice->play();
  EXPECT_FALSE(voice->isPlaying());
}

// OpenAL picks its drivers once per process, so the check runs in a fresh child process.
TEST(AudioDeviceFallback, NoOutputDeviceMeansSilentWithOneWarningLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* previous = std::getenv("ALSOFT_DRIVERS");
  // Copied because setenv may invalidate the pointer getenv returned. Afterwards the pointer only
  // tells whether the variable was set, so that it can be restored or removed.
  const std::string saved = previous ? previous : "";
  setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
  EXPECT_EXIT(
      {
        Log::clear();
        AudioDevice device(AudioMode::Default);
        auto voice = device.createVoice();
        const bool oneLine = Log::lines().size() == 1 && Log::lines()[0].level == LogLevel::Warning &&
                             Log::lines()[0].text == "no sound device: playing silent";
        std::exit(device.silent() && oneLine ? 0 : 1);
      },
      // The sound library's own lines are not on stderr either.
      ::testing::ExitedWithCode(0), "^no sound device: playing silent\n$");
  if (previous) {
    setenv("ALSOFT_DRIVERS", saved.c_str(), 1);
  } else {
    unsetenv("ALSOFT_DRIVERS");
  }
}

// The inner scope destroys the device first. The voice must still answer from what it holds, and
// its own destruction must not need the device.
TEST(AudioDeviceLifetime, VoicesAndBuffersMayOutliveTheirDevice) {
  std::unique_ptr<Voice> voice;
  {
    AudioDevice device(AudioMode::Loopback, kRate);
    voice = device.createVoice();
    voice->setBuffer(device.upload(toneClip(0.1f)));
    voice->play();
  }
  EXPECT_TRUE(voice->isPlaying());
  voice.reset();
}

}  // namespace
}  // namespace platform
