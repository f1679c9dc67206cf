/*
 * Tests how sounds get into the game: decoded from WAV bytes, or synthesized from recipes and
 * tracks described in JSON. The WAV tests build files in memory chunk by chunk and compare samples
 * or the exact error text. The recipe and track tests feed small JSON texts to SoundBank::parse
 * and compare its messages. The synthesis tests cannot compare samples one by one, so they measure
 * pitch by counting zero crossings and loudness by peak level. The last two tests apply the peak
 * and length checks to the shipped sounds.json.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/Synth.h"
#include "platform/audio/wav_builder.h"

namespace platform {
namespace {

using namespace wav_builder;

TEST(WavDecoding, ConvertsEachSupportedLayoutToSigned16Bit) {
  struct Case {
    const char* what;
    WavLayout layout;
    std::vector<std::vector<uint8_t>> chunks;
    std::vector<int16_t> samples;
  };
  // The chunk is declared as 3 bytes long, and RIFF pads odd chunks to an even length. A decoder
  // that skipped only 3 bytes would look for the next chunk one byte too early.
  const std::vector<uint8_t> oddList = {'a', 'b', 'c', 0};  // 3 bytes and a pad byte
  // An 8-bit sample v becomes (v - 128) * 256: 0 gives -32768, 255 gives 127 * 256 = 32512 and 130
  // gives 512. The 16-bit bytes are little-endian, so 0x00, 0x80 is -32768 and 0xFF, 0x7F is
  // 32767.
  const Case cases[] = {
      {"8-bit mono is unsigned around 128", {1, 1, 8000, 8}, {dataChunk({0, 128, 255})}, {-32768, 0, 32512}},
      {"16-bit stereo keeps the interleaving",
       {1, 2, 22050, 16},
       {dataChunk({0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F})},
       {1, -1, -32768, 32767}},
      {"odd-sized chunks before the data are skipped with their pad byte",
       {1, 1, 8000, 8},
       {chunk("LIST", oddList, 3), dataChunk({130})},
       {512}},
  };
  for (const Case& c : cases) {
    // The format chunk goes first because the decoder refuses data that comes before it, as the
    // next test shows.
    std::vector<std::vector<uint8_t>> chunks = {fmtChunk(c.layout)};
    chunks.insert(chunks.end(), c.chunks.begin(), c.chunks.end());
    AudioClip clip;
    EXPECT_EQ(decodeWav(riff(chunks), "test.wav", clip), "");
    EXPECT_EQ(clip.samples, c.samples) << c.what;
    EXPECT_EQ(clip.channels, c.layout.channels) << c.what;
    EXPECT_EQ(clip.sampleRate, int(c.layout.sampleRate)) << c.what;
  }
}

TEST(WavDecoding, BrokenFilesFailNamingTheFileAndTheFault) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::string message;
  };
  // Four bytes are two frames of 16-bit mono.
  const std::vector<uint8_t> twoFrames = {0, 0, 0, 0};
  // Each file has one fault. The 400 is a declared chunk size with only 4 bytes behind it. The 6
  // data bytes in 16-bit stereo, at 4 bytes a frame, make one and a half frames.
  const Case cases[] = {
      {{}, "not a RIFF/WAVE file"},
      {{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a RIFF/WAVE file"},
      {riff({fmtChunk({3, 1, 8000, 32}), dataChunk(twoFrames)}), "unsupported encoding 3 (only PCM)"},
      {riff({fmtChunk({1, 1, 8000, 24}), dataChunk(twoFrames)}), "unsupported sample size 24 bits (only 8 or 16)"},
      {riff({fmtChunk({1, 6, 8000, 16}), dataChunk(twoFrames)}), "unsupported channel count 6"},
      {riff({fmtChunk({}), chunk("data", twoFrames, 400)}), "file ends inside a chunk"},
      {riff({fmtChunk({1, 2, 8000, 16}), dataChunk({0, 0, 0, 0, 0, 0})}), "data chunk is not a whole number of frames"},
      {riff({fmtChunk({})}), "no data chunk"},
      {riff({dataChunk(twoFrames)}), "data chunk before the fmt chunk"},
  };
  for (const Case& c : cases) {
    AudioClip clip;
    // The whole message is compared, so the file name has to come first, exactly as it was passed
    // in.
    EXPECT_EQ(decodeWav(c.bytes, "sounds/bad.wav", clip), "sounds/bad.wav: " + c.message);
  }
}

TEST(WavDecoding, MissingFileNamesThePath) {
  const auto path = std::filesystem::path(CROWDRUN_SOURCE_DIR) / "content/sounds/none.wav";
  AudioClip clip;
  EXPECT_EQ(loadWav(path, clip), path.string() + ": cannot open sound file");
}

// Wraps the body as the single sound "blip" of a sound file and returns the parser's message.
// Success becomes the word "accepted", so a table can list valid bodies beside broken ones.
std::string recipeError(const std::string& body) {
  SoundBank bank;
  const std::string err = SoundBank::parse(R"({"sounds": {"blip": )" + body + "}}", "sounds.json", bank);
  return err.empty() ? "accepted" : err;
}

TEST(SynthRecipes, ErrorsNameTheFileTheSoundAndTheField) {
  // The required fields without their braces, so that a case can add one more field and the fault
  // can lie only there.
  const std::string base = R"("waveform": "sine", "frequency": 440, "duration": 0.2, "volume": 0.5)";
  struct Case {
    std::string body;
    std::string message;
  };
  const std::string where = "sounds.json: sound \"blip\": field ";
  // In the envelope case 0.15 + 0.1 = 0.25 s is longer than the 0.2 s note. Faults inside the
  // harmony object are reported with a dotted field name.
  const Case cases[] = {
      {R"({"waveform": "sqare", "frequency": 440, "duration": 0.2, "volume": 0.5})",
       where + "\"waveform\": unknown waveform \"sqare\" (sine, square, triangle, saw or noise)"},
      {R"({"waveform": "sine", "frequency": 440, "duration": -0.5, "volume": 0.5})",
       where + "\"duration\": must be greater than 0 (got -0.5)"},
      {R"({"waveform": "sine", "frequency": 440, "duration": 0.2})", where + "\"volume\": missing"},
      {R"({"frequency": 440, "duration": 0.2, "volume": 0.5})", where + "\"waveform\": missing"},
      {"{" + base + R"(, "volume2": 1})", where + "\"volume2\": unknown field"},
      {"{" + base + R"(, "endFrequency": "high"})", where + "\"endFrequency\": must be a number"},
      {"{" + base + R"(, "attack": 0.15, "decay": 0.1})",
       where + "\"decay\": attack and decay together exceed the note length"},
      {"{" + base + R"(, "steps": []})", where + "\"steps\": must be a non-empty array of semitone offsets"},
      {"{" + base + R"(, "harmony": {"waveform": "organ", "ratio": 2, "volume": 0.5}})",
       where + "\"harmony.waveform\": unknown waveform \"organ\" (sine, square, triangle, saw or noise)"},
      {"{" + base + R"(, "harmony": {"waveform": "sine", "volume": 0.5}})", where + "\"harmony.ratio\": missing"},
      {"{" + base + R"(, "harmony": 0.5})", where + "\"harmony\": must be an object"},
      {R"({"waveform": "sine", "frequency": 440, "duration": 0.2, "volume": 1.5})",
       where + "\"volume\": must be at most 1 (got 1.5)"},
  };
  for (const Case& c : cases) EXPECT_EQ(recipeError(c.body), c.message) << c.body;
}

TEST(SynthRecipes, MalformedFilesFailNamingTheFile) {
  for (const char* text : {"{\"sounds\": {", "[]", "{\"sound\": {}}"}) {
    SoundBank bank;
    const std::string err = SoundBank::parse(text, "sounds.json", bank);
    // rfind with position 0 can match only at the very start, so this asks whether the message
    // begins with the file name.
    EXPECT_EQ(err.rfind("sounds.json: ", 0), 0u) << text << ": " << err;
  }
}

// Rising zero crossings per second over [from, to) seconds of a clip.
float measuredFrequency(const AudioClip& clip, float from, float to) {
  int crossings = 0;
  const size_t end = size_t(to * clip.sampleRate);
  // Starts one sample late because each step looks back at i - 1. The upper end is not checked
  // against the clip, so callers must keep to within its duration.
  for (size_t i = size_t(from * clip.sampleRate) + 1; i < end; ++i)
    crossings += clip.samples[i - 1] < 0 && clip.samples[i] >= 0;
  // A window of 0.1 s resolves only 10 Hz per crossing: 21 crossings read as 210 Hz. This is why
  // the callers compare with a tolerance.
  return float(crossings) / (to - from);
}

TEST(Synthesis, SweepsAndStepsSetThePitchOverTime) {
  struct Case {
    const char* what;
    SynthRecipe recipe;
    float from, to, hz;
  };
  // The expected values fit a sweep by equal ratios, 200 * 4^t: about 214 Hz at t = 0.05 and about
  // 746 Hz at t = 0.95. A straight-line sweep would average 230 Hz in the first window.
  SynthRecipe sweep;
  sweep.frequency = 200;
  sweep.endFrequency = 800;
  sweep.duration = 1.0f;
  SynthRecipe arpeggio;
  arpeggio.frequency = arpeggio.endFrequency = 300;
  arpeggio.duration = 1.0f;
  // The steps share the duration equally, so each note lasts 0.5 s, and 12 semitones double the
  // pitch. The windows in the table keep 0.1 s away from the change between the notes.
  arpeggio.steps = {0, 12};
  const Case cases[] = {
      {"sweep starts low", sweep, 0.0f, 0.1f, 214},
      {"sweep ends high", sweep, 0.9f, 1.0f, 747},
      {"first note at the base", arpeggio, 0.1f, 0.4f, 300},
      {"an octave step doubles", arpeggio, 0.6f, 0.9f, 600},
  };
  for (const Case& c : cases) {
    const AudioClip clip = synthesize(c.recipe, "test");
    // Six percent of 214 Hz is about 13 Hz, enough to absorb one miscounted crossing in a 0.1 s
    // window.
    EXPECT_NEAR(measuredFrequency(clip, c.from, c.to), c.hz, c.hz * 0.06f) << c.what;
  }
}

TEST(Synthesis, EnvelopeAndVolumeShapeTheClip) {
  SynthRecipe r;
  // A square wave is at full level in both halves of its cycle, so the size of a single sample
  // shows the envelope directly, whatever the phase.
  r.waveform = Waveform::Square;
  r.frequency = r.endFrequency = 100;
  r.duration = 0.5f;
  r.attack = r.decay = 0.1f;
  r.volume = 0.5f;
  // At 1000 samples a second the index is the time in milliseconds. The attack covers samples 0 to
  // 100 and the decay starts at 400, so sample 250 lies in the sustained part.
  const AudioClip clip = synthesize(r, "test", 1000);
  ASSERT_EQ(clip.samples.size(), 500u);
  EXPECT_EQ(clip.samples.front(), 0);
  EXPECT_NEAR(std::abs(clip.samples[50]), 0.25f * 32767, 200);  // halfway up the attack
  EXPECT_NEAR(std::abs(clip.samples[250]), 0.5f * 32767, 200);  // sustained at the volume
  EXPECT_LT(std::abs(clip.samples.back()), 0.01f * 32767);      // faded out
}

std::string trackError(const std::string& voice, const std::string& extra = "") {
  // The extra text is put right after the tempo, so it must bring its own leading comma.
  return recipeError(R"({"tempo": 120)" + extra + R"(, "voices": [)" + voice + "]}");
}

TEST(SynthTracks, ErrorsNameTheSoundTheVoiceAndTheField) {
  const std::string where = "sounds.json: sound \"blip\": field ";
  const std::string base = R"("waveform": "square", "frequency": 220, "volume": 0.5)";
  struct Case {
    std::string voice, extra, message;
  };
  // At tempo 120 a beat is 0.5 s, so with two steps a beat a one-step note lasts 0.25 s and a
  // decay of 0.3 s cannot fit. A null in the notes is a valid rest, while an empty list is
  // refused.
  const Case cases[] = {
      {"{" + base + R"(, "notes": [0, null, 7]})", "", "accepted"},
      {"{" + base + "}", "", where + "\"voices[0].notes\": missing"},
      {"{" + base + R"(, "notes": []})", "",
       where + "\"voices[0].notes\": must be a non-empty array of semitone offsets and nulls (rests)"},
      {"{" + base + R"(, "notes": [0, "C"]})", "", where + "\"voices[0].notes\": must be a number"},
      {"{" + base + R"(, "length": 1.5, "notes": [0]})", "", where + "\"voices[0].length\": must be a whole number"},
      {"{" + base + R"(, "decay": 0.3, "notes": [0]})", "",
       where + "\"voices[0].decay\": attack and decay together exceed the note length"},
      {"{" + base + R"(, "pan": 1, "notes": [0]})", "", where + "\"voices[0].pan\": unknown field"},
      {"{" + base + R"(, "notes": [0]})", R"(, "stepsPerBeat": 0)",
       where + "\"stepsPerBeat\": must be at least 1 (got 0)"},
  };
  for (const Case& c : cases) EXPECT_EQ(trackError(c.voice, c.extra), c.message) << c.voice;
  EXPECT_EQ(recipeError(R"({"tempo": 120, "voices": []})"), where + "\"voices\": must be a non-empty array of voices");
  EXPECT_EQ(trackError("{" + base + R"(, "notes": [0]})", R"(, "tempo": 1)"), "accepted");
  // At tempo 1 a beat lasts 60 s, so with two steps a beat the three notes take 90 s, over the 60
  // s limit.
  EXPECT_EQ(recipeError(R"({"tempo": 1, "voices": [{)" + base + R"(, "notes": [0, 0, 0]}]})"),
            where + "\"voices\": the track is longer than 60 s");
}

TEST(SynthTracks, VoicesRepeatToTheLongestPatternAndNotesWrapRoundTheLoop) {
  SynthTrack track;
  track.tempo = 60.0f;  // one beat a second, two steps a beat: a step is 0.5 s
  SynthVoice melody;
  melody.waveform = Waveform::Square;
  melody.frequency = 100.0f;
  melody.attack = melody.decay = 0.0f;
  // Four steps, the longest pattern of the three voices, so it sets the loop to 2 s. The only note
  // is on step 2, from 1.0 to 1.5 s.
  melody.notes = {std::nullopt, std::nullopt, 0.0f, std::nullopt};
  // The other voices are copies, so they keep the square wave, the 100 Hz base and the zero attack
  // and decay, and differ only in what is set after the copy.
  SynthVoice tail = melody;
  tail.length = 2;  // starts on the last step and runs past the end into the first
  tail.notes = {std::nullopt, std::nullopt, std::nullopt, 12.0f};
  SynthVoice pulse = melody;
  pulse.notes = {std::nullopt, 7.0f};  // half as long: plays on steps 1 and 3
  track.voices = {melody, tail, pulse};
  const AudioClip clip = synthesize(track, "loop", 1000);
  ASSERT_EQ(clip.samples.size(), 2000u);
  // True if any sample in the window rises above a low threshold. The windows used below begin and
  // end 0.05 s inside a step, so sound from a neighbouring step does not count.
  const auto loud = [&](float from, float to) {
    int peak = 0;
    for (size_t i = size_t(from * 1000); i < size_t(to * 1000); ++i)
      peak = std::max(peak, std::abs(int(clip.samples[i])));
    return peak > 1000;
  };
  // On step 1 the melody rests and the wrapped tail has ended at 0.5 s, so only the short voice
  // can be heard.
  EXPECT_TRUE(loud(0.55f, 0.95f)) << "the short voice repeats: step 1";
  EXPECT_TRUE(loud(1.55f, 1.95f)) << "and step 3";
  EXPECT_NEAR(measuredFrequency(clip, 1.05f, 1.45f), 100.0f, 8.0f) << "step 2: the melody alone";
  // The tail starts at 1.5 s and lasts 1 s, so its second half falls on 0 to 0.5 s of the loop. It
  // is 12 semitones above 100 Hz, hence 200.
  EXPECT_NEAR(measuredFrequency(clip, 0.05f, 0.45f), 200.0f, 15.0f) << "step 0: only the octave note wrapped round";
}

TEST(GameSounds, EveryThemeTrackLoadsLoopsForSecondsAndIsAudible) {
  SoundBank bank;
  ASSERT_EQ(SoundBank::load(std::filesystem::path(CROWDRUN_SOURCE_DIR) / "content/sounds.json", bank), "");
  for (const char* name : {"music_meadow", "music_desert", "music_snow", "music_menu"}) {
    const SynthTrack* track = bank.findTrack(name);
    // ASSERT and not EXPECT, because track is dereferenced next; the first missing name ends the
    // whole test.
    ASSERT_NE(track, nullptr) << name;
    const AudioClip clip = synthesize(*track, name);
    int peak = 0;
    for (int16_t s : clip.samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 3000) << name;
    EXPECT_GT(clip.duration(), 8.0f) << name;
    // 32767 is the top of the 16-bit range, so a peak there is taken as a mix that was cut off.
    EXPECT_LT(peak, 32767) << name << " clips";
  }
}

TEST(GameSounds, EveryEffectTheGameUsesLoadsAndIsAudible) {
  SoundBank bank;
  ASSERT_EQ(SoundBank::load(std::filesystem::path(CROWDRUN_SOURCE_DIR) / "content/sounds.json", bank), "");
  for (const char* name : {"start_game", "game_over", "level_complete", "coin", "runner_hit", "gate_pass",
                           "button_click", "boss_hit", "gun_shot"}) {
    // Effects are looked up with find and music with findTrack, so an entry must be of the right
    // kind and not merely have the right name.
    const SynthRecipe* recipe = bank.find(name);
    ASSERT_NE(recipe, nullptr) << name;
    const AudioClip clip = synthesize(*recipe, name);
    int peak = 0;
    for (int16_t s : clip.samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 3000) << name;
    // Effects have an upper limit on length, where the music above has a lower one.
    EXPECT_LE(clip.duration(), 1.5f) << name;
  }
}

}  // namespace
}  // namespace platform
