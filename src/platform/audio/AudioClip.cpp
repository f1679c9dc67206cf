/*
 * Reads PCM WAV data into an AudioClip of 16-bit samples, writes such a clip back to a file and
 * measures its levels. loadWav reads the file and passes the bytes to decodeWav, which has decode
 * walk the chunks with a ByteReader until the data chunk yields the samples. Format problems
 * travel as WavError inside the decoder and leave decodeWav as text; an empty string means
 * success.
 */
#include "platform/audio/AudioClip.h"

#include <cmath>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace platform {
namespace {

// Thrown inside the decoder only, so a bad chunk deep in the reader unwinds to the one place
// that turns it into the returned problem.
struct WavError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr uint16_t kFormatPcm = 1;
constexpr std::uintmax_t kMaxWavBytes = 64u << 20;

// Reads go through take(), which checks the length first, so a truncated file ends in WavError
// instead of a read past the buffer. It keeps references only: the bytes and the label must
// outlive it.
class ByteReader {
 public:
  ByteReader(const std::vector<uint8_t>& bytes, const std::string& label) : bytes_(bytes), label_(label) {}

  bool atEnd() const { return pos_ >= bytes_.size(); }
  size_t remaining() const { return bytes_.size() - pos_; }
  size_t position() const { return pos_; }

  std::string tag() { return std::string(reinterpret_cast<const char*>(take(4)), 4); }
  // Built byte by byte, low byte first, so the host's byte order does not matter: 0x44 0xAC gives
  // 0xAC44, or 44100.
  uint16_t u16() {
    const uint8_t* p = take(2);
    return uint16_t(p[0] | p[1] << 8);
  }
  uint32_t u32() {
    const uint8_t* p = take(4);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  // pos_ never passes the end, so remaining() cannot wrap, and comparing n with it avoids an
  // overflowing pos_ + n.
  const uint8_t* take(size_t n) {
    if (n > remaining()) fail("file ends inside a chunk");
    const uint8_t* p = bytes_.data() + pos_;
    pos_ += n;
    return p;
  }
  [[noreturn]] void fail(const std::string& why) const { throw WavError(label_ + ": " + why); }

 private:
  const std::vector<uint8_t>& bytes_;
  const std::string& label_;
  size_t pos_ = 0;
};

struct WavFormat {
  uint16_t encoding = 0;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint16_t bitsPerSample = 0;
};

WavFormat readFormat(ByteReader& in, uint32_t size) {
  if (size < 16) in.fail("fmt chunk too short");
  const size_t start = in.position();
  WavFormat f;
  f.encoding = in.u16();
  f.channels = in.u16();
  f.sampleRate = in.u32();
  in.u32();  // byte rate, derived from the rest
  in.u16();  // block align, derived from the rest
  f.bitsPerSample = in.u16();
  // The chunk may be longer than the 16 bytes read above. With size 18, two more are skipped, so
  // the reader stands at the chunk's end.
  in.take(size - (in.position() - start));
  if (f.encoding != kFormatPcm) in.fail("unsupported encoding " + std::to_string(f.encoding) + " (only PCM)");
  if (f.channels != 1 && f.channels != 2) in.fail("unsupported channel count " + std::to_string(f.channels));
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16)
    in.fail("unsupported sample size " + std::to_string(f.bitsPerSample) + " bits (only 8 or 16)");
  if (f.sampleRate == 0 || f.sampleRate > 192000) in.fail("unsupported sample rate " + std::to_string(f.sampleRate));
  return f;
}

std::vector<int16_t> readSamples(ByteReader& in, const WavFormat& f, uint32_t size) {
  const size_t bytesPerSample = f.bitsPerSample / 8;
  // A 16-bit stereo frame takes 4 bytes, so a size of 10 is refused. The divisor is not zero
  // because readFormat lets through only 8 or 16 bits and 1 or 2 channels.
  if (size % (bytesPerSample * f.channels) != 0) in.fail("data chunk is not a whole number of frames");
  // Taken before the vector is allocated, so a size larger than the file fails without claiming
  // that memory.
  const uint8_t* p = in.take(size);
  std::vector<int16_t> out(size / bytesPerSample);
  // For 8-bit input, 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
  for (size_t i = 0; i < out.size(); ++i) {
    // 8-bit WAV is unsigned with its midpoint at 128.
    out[i] = bytesPerSample == 1 ? int16_t((int(p[i]) - 128) << 8) : int16_t(p[2 * i] | p[2 * i + 1] << 8);
  }
  return out;
}

void readRiffHeader(ByteReader& in) {
  if (in.remaining() < 12 || in.tag() != "RIFF") in.fail("not a RIFF/WAVE file");
  in.u32();  // whole-file size; each chunk size is checked instead
  if (in.tag() != "WAVE") in.fail("not a RIFF/WAVE file");
}

AudioClip decode(const std::vector<uint8_t>& bytes, const std::string& label) {
  ByteReader in(bytes, label);
  readRiffHeader(in);
  WavFormat format;
  bool haveFormat = false;
  while (!in.atEnd()) {
    const std::string id = in.tag();
    const uint32_t size = in.u32();
    if (id == "fmt ") {
      format = readFormat(in, size);
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) in.fail("data chunk before the fmt chunk");
      AudioClip clip;
      clip.name = label;
      clip.sampleRate = int(format.sampleRate);
      clip.channels = format.channels;
      clip.samples = readSamples(in, format, size);
      // The first data chunk ends the decoding; whatever follows it is not read.
      return clip;
    } else {
      in.take(size);
    }
    // A pad byte missing at the very end of the file is tolerated.
    if (size % 2 == 1 && !in.atEnd()) in.take(1);  // chunks are padded to even sizes
  }
  in.fail(haveFormat ? "no data chunk" : "no fmt chunk");
}

}  // namespace

std::string decodeWav(const std::vector<uint8_t>& bytes, const std::string& label, AudioClip& out) {
  try {
    // out is assigned only after decode returns, so a WavError leaves the caller's clip as it was.
    out = decode(bytes, label);
    return "";
  } catch (const WavError& e) {
    return e.what();
  }
}

std::string loadWav(const std::filesystem::path& path, AudioClip& out) {
  const std::string label = path.string();
  std::error_code ec;
  // The error_code form reports a missing file without throwing, and the size is checked before
  // anything is read into memory.
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return label + ": cannot open sound file";
  if (size > kMaxWavBytes) return label + ": sound file too large";
  std::ifstream file(path, std::ios::binary);
  if (!file) return label + ": cannot open sound file";
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return decodeWav(bytes, label, out);
}

namespace {

// Writes the low bytes of v, lowest first: 36 in 4 bytes is 24 00 00 00 in hex.
void putLe(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::string saveWav(const std::filesystem::path& path, const AudioClip& clip) {
  const uint32_t dataBytes = uint32_t(clip.samples.size() * 2);
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  // The RIFF size leaves out its own 8-byte start: 44 header bytes less 8, plus the data.
  putLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  putLe(out, 16, 4);
  putLe(out, kFormatPcm, 2);
  putLe(out, uint32_t(clip.channels), 2);
  putLe(out, uint32_t(clip.sampleRate), 4);
  // Bytes per second: 44100 Hz stereo gives 176400.
  putLe(out, uint32_t(clip.sampleRate * clip.channels * 2), 4);
  putLe(out, uint32_t(clip.channels * 2), 2);
  putLe(out, 16, 2);
  out += "data";
  putLe(out, dataBytes, 4);
  for (int16_t s : clip.samples) putLe(out, uint16_t(s), 2);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return path.string() + ": cannot create the file";
  file.write(out.data(), std::streamsize(out.size()));
  // Closing flushes the buffer, so a late write error shows in the state tested next.
  file.close();
  return file ? "" : path.string() + ": cannot write the file";
}

ClipLevels measureLevels(const AudioClip& clip) {
  ClipLevels levels;
  int peak = 0;
  double squares = 0.0;
  for (int16_t s : clip.samples) {
    // The magnitude of -32768 does not fit in int16_t, hence int.
    const int magnitude = s < 0 ? -int(s) : int(s);
    peak = std::max(peak, magnitude);
    squares += double(s) * double(s);
    if (magnitude >= 32767) ++levels.clipped;
  }
  // Decibels relative to 32767: that value gives 0, 16384 about -6, and silence or an empty clip
  // minus infinity.
  const auto db = [](double v) { return v > 0.0 ? 20.0 * std::log10(v / 32767.0) : -INFINITY; };
  levels.peakDb = db(double(peak));
  levels.rmsDb = db(clip.samples.empty() ? 0.0 : std::sqrt(squares / double(clip.samples.size())));
  return levels;
}

}  // namespace platform
