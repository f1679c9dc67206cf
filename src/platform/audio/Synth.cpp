/*
 * Sound effects and looping music are described in JSON, checked strictly, and rendered to 16-bit
 * mono samples by simple oscillators. SoundBank::parse hands each entry to readTrack or
 * readRecipe, which read fields through a RecipeReader; the first bad field throws a RecipeError
 * that parse turns into the returned text. The synthesize overloads take the checked structs, size
 * the clip with synthFrames and run phase-accumulating oscillators through a shared envelope.
 * Their arithmetic relies on limits the readers enforce, such as positive durations and non-empty
 * note patterns. synthKey hashes the same inputs so that a rendered clip can be recognised later.
 */
#include "platform/audio/Synth.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>
#include <type_traits>

#include "platform/data/Codecs.h"
#include "platform/data/JsonText.h"

namespace platform {
namespace {

// Thrown inside the recipe reader only; parse turns it into the returned problem.
struct RecipeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using nlohmann::json;

constexpr float kMaxDuration = 10.0f;
constexpr float kMaxFrequency = 20000.0f;
// The error text in readTrack spells this limit out as 60 s, so the two must change together.
constexpr float kMaxTrackSeconds = 60.0f;

// RecipeReader::waveform lists these names again in its error message, so a new entry needs adding
// there too.
constexpr std::pair<std::string_view, Waveform> kWaveformNames[] = {
    {"sine", Waveform::Sine}, {"square", Waveform::Square}, {"triangle", Waveform::Triangle},
    {"saw", Waveform::Saw},   {"noise", Waveform::Noise},
};

// Reads one recipe object; every error names the file, the sound and the field.
class RecipeReader {
 public:
  // `parent` names the field holding a nested recipe object ("harmony"), or is empty.
  RecipeReader(const json& object, std::string where, std::string parent = "")
      : object_(object), where_(std::move(where)), parent_(std::move(parent)) {
    // Checking here lets the other methods assume an object. A nested recipe that is not one is
    // reported under its parent field's name.
    if (!object_.is_object())
      throw RecipeError(where_ + (parent_.empty() ? "" : ": field \"" + parent_ + "\"") + ": must be an object");
  }

  // Without this check a misspelt optional field would silently take its default. The readers call
  // it before reading any field, so a typo in a required name is reported as unknown rather than
  // as missing.
  void rejectUnknown(std::initializer_list<std::string_view> known) const {
    for (const auto& [key, value] : object_.items())
      if (std::find(known.begin(), known.end(), key) == known.end()) fail(key, "unknown field");
  }

  // Returns null only when the field is absent. An explicit JSON null still yields a pointer, so
  // it goes on to fail the type check instead of picking up the default.
  const json* optional(const std::string& field) const {
    const auto it = object_.find(field);
    return it == object_.end() ? nullptr : &*it;
  }
  const json& required(const std::string& field) const {
    const json* value = optional(field);
    if (!value) fail(field, "missing");
    return *value;
  }

  // Both bounds are inclusive. The value is passed separately from the field name so that array
  // elements can be checked too, each reported under the array's name.
  float number(const std::string& field, const json& value, float min, float max) const {
    float v = 0.0f;
    if (!value.is_number()) fail(field, "must be a number");
    if (const std::string err = floatNumber(value, v); !err.empty()) fail(field, "must be a number a float can hold");
    if (v < min) fail(field, "must be at least " + format(min) + " (got " + format(v) + ")");
    if (v > max) fail(field, "must be at most " + format(max) + " (got " + format(v) + ")");
    return v;
  }
  float number(const std::string& field, float min, float max) const {
    return number(field, required(field), min, max);
  }
  // The fallback is returned as it is, without a range check.
  float number(const std::string& field, float min, float max, float fallback) const {
    const json* value = optional(field);
    return value ? number(field, *value, min, max) : fallback;
  }
  // number() accepts its minimum, so zero has to be refused here first. Frequencies, durations and
  // tempo are later used as divisors, which is why zero cannot pass.
  float positive(const std::string& field, float max) const {
    const json& value = required(field);
    // A value of the wrong type skips this test and gets its message from number(). The lower
    // clamp keeps the conversion to float in range: -1e300 is reported as -1e+30.
    if (value.is_number() && value.get<double>() <= 0.0)
      fail(field, "must be greater than 0 (got " + format(float(std::max(value.get<double>(), -1e30))) + ")");
    return number(field, value, 0.0f, max);
  }

  Waveform waveform(const std::string& field) const {
    const json& value = required(field);
    if (!value.is_string()) fail(field, "must be a string");
    const std::string name = value.get<std::string>();
    for (const auto& [key, waveform] : kWaveformNames)
      if (key == name) return waveform;
    fail(field, "unknown waveform \"" + name + "\" (sine, square, triangle, saw or noise)");
  }

  // Nested fields are shown with their parent, for example "harmony.ratio" or "voices[2].decay".
  [[noreturn]] void fail(const std::string& field, const std::string& why) const {
    throw RecipeError(where_ + ": field \"" + (parent_.empty() ? field : parent_ + "." + field) + "\": " + why);
  }

 private:
  // %g keeps limits short in messages: 20000 prints as "20000" and 0.5 as "0.5".
  static std::string format(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
  }

  // Held by reference, so the JSON document must outlive the reader.
  const json& object_;
  std::string where_;
  std::string parent_;
};

SynthTone readHarmony(const json& object, const std::string& where) {
  const RecipeReader in(object, where, "harmony");
  in.rejectUnknown({"waveform", "ratio", "volume"});
  SynthTone tone;
  tone.waveform = in.waveform("waveform");
  tone.ratio = in.positive("ratio", 16.0f);
  tone.volume = in.number("volume", 0.0f, 1.0f);
  return tone;
}

// The limit of 48 semitones is four octaves either way, a frequency factor between 1/16 and 16.
std::vector<float> readSteps(const RecipeReader& in, const json& value) {
  if (!value.is_array() || value.empty()) in.fail("steps", "must be a non-empty array of semitone offsets");
  std::vector<float> steps;
  for (const json& step : value) steps.push_back(in.number("steps", step, -48.0f, 48.0f));
  return steps;
}

SynthRecipe readRecipe(const json& object, const std::string& where) {
  const RecipeReader in(object, where);
  in.rejectUnknown(
      {"waveform", "frequency", "endFrequency", "duration", "attack", "decay", "volume", "steps", "harmony"});
  SynthRecipe r;
  r.waveform = in.waveform("waveform");
  r.frequency = in.positive("frequency", kMaxFrequency);
  // A missing endFrequency copies the start frequency rather than the struct's default of 440, so
  // the pitch stays level.
  r.endFrequency = in.optional("endFrequency") ? in.positive("endFrequency", kMaxFrequency) : r.frequency;
  r.duration = in.positive("duration", kMaxDuration);
  r.volume = in.number("volume", 0.0f, 1.0f);
  r.attack = in.number("attack", 0.0f, kMaxDuration, r.attack);
  r.decay = in.number("decay", 0.0f, kMaxDuration, r.decay);
  if (const json* steps = in.optional("steps")) r.steps = readSteps(in, *steps);
  if (const json* harmony = in.optional("harmony")) r.harmony = readHarmony(*harmony, where);
  // Fades apply to each arpeggio note, not to the whole sound. With a duration of 0.3 s and three
  // steps a note lasts 0.1 s, so the default 0.005 + 0.05 s fits; with six steps it lasts 0.05 s
  // and the same fades are refused.
  const float note = r.duration / float(std::max<size_t>(1, r.steps.size()));
  if (r.attack + r.decay > note) in.fail("decay", "attack and decay together exceed the note length");
  return r;
}

// Goes through float, which is exact for whole numbers of this size: the callers' limits are 256
// and 16.
int wholeNumber(const RecipeReader& in, const std::string& field, int min, int max, int fallback) {
  const float v = in.number(field, float(min), float(max), float(fallback));
  if (v != std::floor(v)) in.fail(field, "must be a whole number");
  return int(v);
}

std::vector<std::optional<float>> readNotes(const RecipeReader& in, const json& value) {
  if (!value.is_array() || value.empty())
    in.fail("notes", "must be a non-empty array of semitone offsets and nulls (rests)");
  std::vector<std::optional<float>> notes;
  for (const json& note : value) {
    if (note.is_null())
      notes.emplace_back();
    else
      notes.emplace_back(in.number("notes", note, -48.0f, 48.0f));
  }
  return notes;
}

// The index only labels errors. stepSeconds is the track's step length, needed because a voice
// states its note length in steps: length 2 at 0.25 s a step leaves 0.5 s for attack and decay.
SynthVoice readVoice(const json& object, const std::string& where, size_t index, float stepSeconds) {
  const RecipeReader in(object, where, "voices[" + std::to_string(index) + "]");
  in.rejectUnknown({"waveform", "frequency", "endRatio", "volume", "attack", "decay", "length", "notes"});
  SynthVoice v;
  v.waveform = in.waveform("waveform");
  v.frequency = in.positive("frequency", kMaxFrequency);
  v.endRatio = in.optional("endRatio") ? in.positive("endRatio", 16.0f) : 1.0f;
  v.volume = in.number("volume", 0.0f, 1.0f);
  v.attack = in.number("attack", 0.0f, kMaxDuration, v.attack);
  v.decay = in.number("decay", 0.0f, kMaxDuration, v.decay);
  v.length = wholeNumber(in, "length", 1, 256, 1);
  v.notes = readNotes(in, in.required("notes"));
  if (v.attack + v.decay > stepSeconds * float(v.length))
    in.fail("decay", "attack and decay together exceed the note length");
  return v;
}

SynthTrack readTrack(const json& object, const std::string& where) {
  const RecipeReader in(object, where);
  in.rejectUnknown({"tempo", "stepsPerBeat", "volume", "voices"});
  SynthTrack t;
  // Tempo and stepsPerBeat must be read before the voices, because stepSeconds() is computed from
  // them and readVoice checks the fades against it. At 120 beats a minute and 2 steps a beat, a
  // step is 60 / 240 = 0.25 s.
  t.tempo = in.positive("tempo", 400.0f);
  t.stepsPerBeat = wholeNumber(in, "stepsPerBeat", 1, 16, t.stepsPerBeat);
  t.volume = in.number("volume", 0.0f, 1.0f, t.volume);
  const json& voices = in.required("voices");
  if (!voices.is_array() || voices.empty()) in.fail("voices", "must be a non-empty array of voices");
  for (size_t i = 0; i < voices.size(); ++i) t.voices.push_back(readVoice(voices[i], where, i, t.stepSeconds()));
  // Can only be checked once the voices are in, since the longest pattern sets the length. At 0.25
  // s a step, 240 steps make exactly 60 s and pass.
  if (float(t.steps()) * t.stepSeconds() > kMaxTrackSeconds) in.fail("voices", "the track is longer than 60 s");
  return t;
}

// The phase counts cycles; its fraction p picks the point on the wave. Triangle starts at its
// peak: p = 0 gives 1, 0.25 gives 0 and 0.5 gives -1. Noise ignores p and holds one value for the
// whole cycle, so its frequency sets how often the value changes.
float oscillate(Waveform waveform, double phase, uint32_t cycle) {
  const float p = float(phase - std::floor(phase));
  switch (waveform) {
    case Waveform::Sine: return std::sin(2.0f * std::numbers::pi_v<float> * p);
    case Waveform::Square: return p < 0.5f ? 1.0f : -1.0f;
    case Waveform::Triangle: return 4.0f * std::abs(p - 0.5f) - 1.0f;
    case Waveform::Saw: return 2.0f * p - 1.0f;
    case Waveform::Noise: {
      // A hash of the cycle number, not a random draw: clips stay identical on every load and
      // leave the game's seeded sequence untouched.
      uint32_t h = cycle * 0x9E3779B1u;
      h ^= h >> 15;
      h *= 0x85EBCA77u;
      h ^= h >> 13;
      return float(h) / float(UINT32_MAX) * 2.0f - 1.0f;
    }
  }
  return 0.0f;
}

// The lower of the two ramps wins. A zero attack or decay counts as fully open, which avoids a
// division by zero. With a 0.01 s attack, 0.005 s into the note gives 0.5. The clamp also absorbs
// a slightly negative time caused by rounding.
float envelope(const SynthRecipe& r, float timeInNote, float noteLength) {
  const float fadeIn = r.attack > 0.0f ? timeInNote / r.attack : 1.0f;
  const float fadeOut = r.decay > 0.0f ? (noteLength - timeInNote) / r.decay : 1.0f;
  return std::clamp(std::min(fadeIn, fadeOut), 0.0f, 1.0f);
}

// Phase accumulators keep the waveform continuous across sweeps and note changes.
struct Oscillator {
  // Counted in cycles and never wrapped, because the whole part is the cycle number that noise
  // hashes.
  double phase = 0.0;
  Waveform waveform;

  // Returns the value at the current phase and then advances, so the first sample is at phase 0.
  // At 441 Hz and 44100 samples a second each call adds 0.01, giving 100 samples a cycle.
  float next(double frequency, int sampleRate) {
    const float v = oscillate(waveform, phase, uint32_t(int64_t(phase)));
    phase += frequency / sampleRate;
    return v;
  }
};

}  // namespace

// Renders sample by sample: time selects the arpeggio note, the sweep and note offset give the
// frequency, and the envelope restarts with each note while the oscillators run on.
AudioClip synthesize(const SynthRecipe& r, const std::string& name, int sampleRate) {
  AudioClip clip;
  clip.name = name;
  clip.sampleRate = sampleRate;
  clip.channels = 1;
  const size_t frames = synthFrames(r, sampleRate);
  const size_t notes = std::max<size_t>(1, r.steps.size());
  const float noteLength = r.duration / float(notes);
  const float harmonyVolume = r.harmony ? r.harmony->volume : 0.0f;
  Oscillator main{0.0, r.waveform};
  Oscillator second{0.0, r.harmony ? r.harmony->waveform : Waveform::Sine};
  clip.samples.resize(frames);
  for (size_t i = 0; i < frames; ++i) {
    const float t = float(i) / float(sampleRate);
    // The cap keeps the index inside steps if float rounding carries the last samples past the
    // final note. Without steps there is one note, as long as the sound.
    const size_t note = std::min(notes - 1, size_t(t / noteLength));
    const double semitones = r.steps.empty() ? 0.0 : r.steps[note];
    // The sweep spans the whole sound, not each note. From 800 to 200 Hz the factor halfway is
    // 0.25 to the power 0.5, so the pitch is then 400 Hz.
    const double sweep = std::pow(double(r.endFrequency) / r.frequency, double(t / r.duration));
    const double frequency = r.frequency * sweep * std::exp2(semitones / 12.0);
    float v = main.next(frequency, sampleRate);
    if (r.harmony) v += harmonyVolume * second.next(frequency * r.harmony->ratio, sampleRate);
    // Dividing by 1 + harmonyVolume keeps the two tones together within full scale: with a harmony
    // at 0.5 the peak sum of 1.5 comes back to 1.
    v *= r.volume * envelope(r, t - float(note) * noteLength, noteLength) / (1.0f + harmonyVolume);
    clip.samples[i] = int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
  }
  return clip;
}

size_t SynthTrack::steps() const {
  size_t most = 0;
  for (const SynthVoice& v : voices) most = std::max(most, v.notes.size());
  return most;
}

namespace {

// Adds one note of a voice into the loop from sample `start`, wrapping round the loop's end.
void addNote(std::vector<float>& mix, size_t start, const SynthVoice& voice, double frequency, float seconds,
             int sampleRate) {
  // May be zero for a very short note. The loop below then does nothing, and the sweep's exponent
  // still has a divisor of at least 1.
  const size_t frames = size_t(std::lround(double(seconds) * sampleRate));
  // The exponential sweep as one factor a sample: no pow on the way.
  const double sweep = std::pow(double(voice.endRatio), 1.0 / double(std::max<size_t>(1, frames)));
  // envelope() takes a recipe but reads only its attack and decay, so the other fields keep their
  // defaults.
  SynthRecipe shape;
  shape.attack = voice.attack;
  shape.decay = voice.decay;
  Oscillator oscillator{0.0, voice.waveform};
  for (size_t i = 0; i < frames; ++i) {
    const float t = float(i) / float(sampleRate);
    // Adds rather than assigns, since notes and voices overlap. The mix must not be empty, or the
    // remainder would divide by zero; the caller skips that case.
    mix[(start + i) % mix.size()] +=
        voice.volume * envelope(shape, t, seconds) * oscillator.next(frequency, sampleRate);
    frequency *= sweep;
  }
}

}  // namespace

// Each voice is added into a float buffer one loop long, and only the finished sum is scaled and
// converted. Every note starts a fresh oscillator, unlike the recipe version, where the phase
// carries across notes.
AudioClip synthesize(const SynthTrack& track, const std::string& name, int sampleRate) {
  AudioClip clip;
  clip.name = name;
  clip.sampleRate = sampleRate;
  clip.channels = 1;
  const double stepSeconds = track.stepSeconds();
  const size_t frames = synthFrames(track, sampleRate);
  std::vector<float> mix(frames, 0.0f);
  for (const SynthVoice& voice : track.voices) {
    for (size_t step = 0; step < track.steps(); ++step) {
      // Shorter patterns repeat and may be cut off by the end of the loop: three notes in an
      // eight-step track play as 0 1 2 0 1 2 0 1. The pattern must not be empty, which readNotes
      // ensures for parsed tracks.
      const std::optional<float>& pitch = voice.notes[step % voice.notes.size()];
      if (!pitch || frames == 0) continue;
      // Worked out from the step number instead of adding up rounded step lengths, so rounding
      // errors do not build up along the track.
      const size_t start = size_t(std::lround(double(step) * stepSeconds * sampleRate));
      addNote(mix, start, voice, voice.frequency * std::exp2(double(*pitch) / 12.0), float(stepSeconds * voice.length),
              sampleRate);
    }
  }
  // Loud passages where voices add up beyond full scale are flattened by the clamp instead of
  // overflowing int16_t.
  clip.samples.resize(frames);
  for (size_t i = 0; i < frames; ++i)
    clip.samples[i] = int16_t(std::lround(std::clamp(mix[i] * track.volume, -1.0f, 1.0f) * 32767.0f));
  return clip;
}

// synthesize() sizes its clip with this same function, so the two lengths cannot drift apart. A
// 0.1 s sound at 44100 samples a second has 4410 frames.
size_t synthFrames(const SynthRecipe& r, int sampleRate) { return size_t(std::lround(double(r.duration) * sampleRate)); }

size_t synthFrames(const SynthTrack& track, int sampleRate) {
  return size_t(std::lround(double(track.steps()) * double(track.stepSeconds()) * sampleRate));
}

namespace {

// FNV-1a over the values one at a time, each with its size: no padding byte gets in.
class KeyHash {
 public:
  template <class T>
  KeyHash& add(const T& v) {
    // Keeps out structs, which could bring padding, and pointers, whose values differ from run to
    // run.
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    for (size_t i = 0; i < sizeof v; ++i) h_ = (h_ ^ p[i]) * 1099511628211ull;
    return *this;
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 1469598103934665603ull;
};

}  // namespace

uint64_t synthKey(const SynthRecipe& r, int sampleRate) {
  KeyHash h;
  // The uint8_t tag is 0 for recipes and 1 for tracks, so the two kinds feed different bytes in. A
  // new field that affects the sound must be added here, or differing recipes would share a key.
  h.add(kSynthVersion).add(sampleRate).add(uint8_t(0)).add(r.waveform).add(r.frequency).add(r.endFrequency);
  // Hashing the count before the list marks where the steps end and the harmony data begins.
  h.add(r.duration).add(r.attack).add(r.decay).add(r.volume).add(r.steps.size());
  for (float step : r.steps) h.add(step);
  h.add(r.harmony.has_value());
  if (r.harmony) h.add(r.harmony->waveform).add(r.harmony->ratio).add(r.harmony->volume);
  return h.value();
}

uint64_t synthKey(const SynthTrack& t, int sampleRate) {
  KeyHash h;
  h.add(kSynthVersion).add(sampleRate).add(uint8_t(1)).add(t.tempo).add(t.stepsPerBeat).add(t.volume);
  h.add(t.voices.size());
  for (const SynthVoice& v : t.voices) {
    h.add(v.waveform).add(v.frequency).add(v.endRatio).add(v.volume).add(v.attack).add(v.decay).add(v.length);
    h.add(v.notes.size());
    // The flag separates a rest from a note at offset 0, which would otherwise both add 0.0.
    for (const auto& note : v.notes) h.add(note.has_value()).add(note.value_or(0.0f));
  }
  return h.value();
}

// Stops at the first problem. Entries are collected in a local bank and moved to `out` only at the
// end, so a failed parse leaves the caller's bank as it was.
std::string SoundBank::parse(std::string_view text, const std::string& label, SoundBank& out) {
  json root;
  if (const std::string fault = parseJsonText(text, root); !fault.empty()) return label + ": " + fault;
  const json* sounds = root.is_object() && root.contains("sounds") ? &root.at("sounds") : nullptr;
  if (!sounds || !sounds->is_object()) return label + ": expected an object with a \"sounds\" object";
  SoundBank bank;
  try {
    for (const auto& [name, entry] : sounds->items()) {
      const std::string where = label + ": sound \"" + name + "\"";
      // The presence of "voices" alone decides the kind. An entry that is not an object goes to
      // readRecipe, whose reader reports it.
      if (entry.is_object() && entry.contains("voices"))
        bank.tracks_.emplace(name, readTrack(entry, where));
      else
        bank.recipes_.emplace(name, readRecipe(entry, where));
    }
  } catch (const RecipeError& e) {
    return e.what();
  }
  out = std::move(bank);
  return "";
}

std::string SoundBank::load(const std::filesystem::path& path, SoundBank& out) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return path.string() + ": cannot open sounds file";
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return parse(text, path.string(), out);
}

// The pointer refers into the bank's own map, so it must not be used after the bank is destroyed
// or reloaded. Tracks are not found here.
const SynthRecipe* SoundBank::find(const std::string& name) const {
  const auto it = recipes_.find(name);
  return it == recipes_.end() ? nullptr : &it->second;
}

const SynthTrack* SoundBank::findTrack(const std::string& name) const {
  const auto it = tracks_.find(name);
  return it == tracks_.end() ? nullptr : &it->second;
}

// parse files each entry in one map only, so no name appears twice. Each map is in order by
// itself, but the joined list needs the sort.
std::vector<std::string> SoundBank::names() const {
  std::vector<std::string> out;
  for (const auto& [name, recipe] : recipes_) out.push_back(name);
  for (const auto& [name, track] : tracks_) out.push_back(name);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace platform
