#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace platform {

enum class Waveform { Sine, Square, Triangle, Saw, Noise };

// A second tone mixed under the first; follows its sweep and arpeggio at a fixed ratio.
struct SynthTone {
  Waveform waveform = Waveform::Sine;
  float ratio = 1.0f;
  float volume = 1.0f;
};

// One short generated sound effect. Noise changes value `frequency` times a second, so a
// sweep on noise moves it from rumble to hiss.
struct SynthRecipe {
  Waveform waveform = Waveform::Sine;
  float frequency = 440.0f;     // Hz at the start
  float endFrequency = 440.0f;  // Hz at the end; swept exponentially
  float duration = 0.1f;        // seconds
  float attack = 0.005f;        // seconds of fade-in at the start of each note
  float decay = 0.05f;          // seconds of fade-out at the end of each note
  float volume = 1.0f;
  std::vector<float> steps;  // arpeggio: semitone offsets, one equal-length note each
  std::optional<SynthTone> harmony;
};

// One instrument of a music track: a pattern of steps, each a semitone offset from
// `frequency` that starts a note, or a rest. The pattern repeats to fill the track.
struct SynthVoice {
  Waveform waveform = Waveform::Sine;
  float frequency = 440.0f;
  float endRatio = 1.0f;  // each note sweeps to frequency x endRatio (a falling drum)
  float volume = 1.0f;
  float attack = 0.005f;
  float decay = 0.05f;
  int length = 1;  // steps a note lasts
  std::vector<std::optional<float>> notes;
};

// A looping piece of music. A note that runs past the end wraps to the start, so the loop
// has no seam.
struct SynthTrack {
  float tempo = 120.0f;  // beats a minute
  int stepsPerBeat = 2;
  float volume = 1.0f;
  std::vector<SynthVoice> voices;

  float stepSeconds() const { return 60.0f / (tempo * float(stepsPerBeat)); }
  // The longest voice's pattern.
  size_t steps() const;
};

inline constexpr int kSynthSampleRate = 44100;

// Bump whenever synthesize() would render any recipe differently: clips cached under the old
// number are then made again.
inline constexpr uint32_t kSynthVersion = 1;

// Renders a recipe into a mono clip; the same recipe always gives the same samples.
AudioClip synthesize(const SynthRecipe& recipe, const std::string& name, int sampleRate = kSynthSampleRate);
AudioClip synthesize(const SynthTrack& track, const std::string& name, int sampleRate = kSynthSampleRate);
// The frames synthesize() makes, without making them (a silent device needs only the length).
size_t synthFrames(const SynthRecipe& recipe, int sampleRate = kSynthSampleRate);
size_t synthFrames(const SynthTrack& track, int sampleRate = kSynthSampleRate);
// A key of every value the samples depend on, the synthesiser's version included.
uint64_t synthKey(const SynthRecipe& recipe, int sampleRate = kSynthSampleRate);
uint64_t synthKey(const SynthTrack& track, int sampleRate = kSynthSampleRate);

// The named recipes of a sounds file: {"sounds": {"name": {recipe fields}}}; an entry with
// "voices" is a music track.
class SoundBank {
 public:
  // Fills `out`; "" or the problem, naming the file, the sound and the field.
  static std::string load(const std::filesystem::path& path, SoundBank& out);
  static std::string parse(std::string_view json, const std::string& label, SoundBank& out);

  const SynthRecipe* find(const std::string& name) const;
  const SynthTrack* findTrack(const std::string& name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, SynthRecipe> recipes_;
  std::map<std::string, SynthTrack> tracks_;
};

}  // namespace platform
