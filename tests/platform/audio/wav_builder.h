#pragma once
// Builds WAV files byte by byte, so tests can make broken ones too.
#include <cstdint>
#include <vector>

namespace platform::wav_builder {

struct WavLayout {
  uint16_t encoding = 1;
  uint16_t channels = 1;
  uint32_t sampleRate = 8000;
  uint16_t bits = 16;
};

inline void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
inline void putTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

inline std::vector<uint8_t> fmtChunk(const WavLayout& s) {
  std::vector<uint8_t> out;
  putTag(out, "fmt ");
  put32(out, 16);
  put16(out, s.encoding);
  put16(out, s.channels);
  put32(out, s.sampleRate);
  put32(out, s.sampleRate * s.channels * s.bits / 8);
  put16(out, s.channels * s.bits / 8);
  put16(out, s.bits);
  return out;
}

inline std::vector<uint8_t> chunk(const char* tag, const std::vector<uint8_t>& body, uint32_t declaredSize) {
  std::vector<uint8_t> out;
  putTag(out, tag);
  put32(out, declaredSize);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline std::vector<uint8_t> riff(const std::vector<std::vector<uint8_t>>& chunks) {
  std::vector<uint8_t> out;
  putTag(out, "RIFF");
  put32(out, 0);
  putTag(out, "WAVE");
  for (const auto& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

inline std::vector<uint8_t> dataChunk(const std::vector<uint8_t>& bytes) {
  return chunk("data", bytes, uint32_t(bytes.size()));
}

}  // namespace platform::wav_builder
