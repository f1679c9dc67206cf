#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Decoded sound: signed 16-bit samples, interleaved when stereo.
struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  int channels = 1;
  std::vector<int16_t> samples;

  size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
  float duration() const { return sampleRate > 0 ? float(frames()) / float(sampleRate) : 0.0f; }
};

// Reads an uncompressed PCM WAV file (8 or 16 bit, mono or stereo) into `out`; "" or the
// problem, naming the file.
std::string loadWav(const std::filesystem::path& path, AudioClip& out);
// Same, from bytes already in memory; `label` names the source in errors.
std::string decodeWav(const std::vector<uint8_t>& bytes, const std::string& label, AudioClip& out);

// Writes the clip as a 16-bit PCM WAV file; "" or the problem, naming the file.
std::string saveWav(const std::filesystem::path& path, const AudioClip& clip);

// What a designer measures of a clip: its loudest sample and its RMS level in dB below full
// scale (-inf for silence), and how many samples sit at full scale (clipped).
struct ClipLevels {
  double peakDb = 0.0;
  double rmsDb = 0.0;
  size_t clipped = 0;
};
ClipLevels measureLevels(const AudioClip& clip);

}  // namespace platform
