/*
 * Stores each clip as a fixed header followed by its raw samples, in a file named by key. read
 * accepts a file only if header and exact length fit, and write swaps a finished temporary file
 * into place. Neither says why it failed; the caller simply makes the clip again.
 */
#include "platform/audio/ClipCache.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {
namespace {

constexpr char kClipMagic[8] = {'C', 'R', 'C', 'L', 'I', 'P', '0', '1'};

// Written to disk as it lies in memory, so a change of fields needs a new kClipMagic for older
// files to be refused.
struct ClipHeader {
  char magic[8];
  uint64_t key;
  int32_t sampleRate;
  int32_t channels;
  uint64_t samples;
};

}  // namespace

std::filesystem::path ClipCache::defaultFolder() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "crowdrun/clips";
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".cache/crowdrun/clips";
  return {};
}

std::filesystem::path ClipCache::file(uint64_t key) const {
  char name[40];
  // Key 255 gives clip-00000000000000ff.pcm.
  std::snprintf(name, sizeof name, "clip-%016llx.pcm", static_cast<unsigned long long>(key));
  return folder_ / name;
}

bool ClipCache::read(uint64_t key, AudioClip& out) const {
  if (!enabled()) return false;
  std::FILE* f = std::fopen(file(key).c_str(), "rb");
  if (!f) return false;
  ClipHeader h{};
  // The sample limit keeps a damaged count from forcing a huge allocation: 64 << 20 is 67108864
  // samples, or 128 MiB.
  bool ok = std::fread(&h, sizeof h, 1, f) == 1 && std::memcmp(h.magic, kClipMagic, sizeof h.magic) == 0 &&
            h.key == key && h.sampleRate > 0 && (h.channels == 1 || h.channels == 2) && h.samples <= (64u << 20);
  if (ok) {
    out.samples.resize(size_t(h.samples));
    // A file with bytes left over is refused just like a short one.
    ok = std::fread(out.samples.data(), sizeof(int16_t), out.samples.size(), f) == out.samples.size() &&
         std::fgetc(f) == EOF;
    out.sampleRate = h.sampleRate;
    out.channels = h.channels;
  }
  std::fclose(f);
  if (!ok) out.samples.clear();
  return ok;
}

void ClipCache::write(uint64_t key, const AudioClip& clip) const {
  if (!enabled()) return;
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  const std::filesystem::path target = file(key);
  // The process id keeps two running programs from writing the same temporary file.
  const std::filesystem::path temp = target.string() + ".tmp" + std::to_string(::getpid());
  ClipHeader h{};
  std::memcpy(h.magic, kClipMagic, sizeof h.magic);
  h.key = key;
  h.sampleRate = clip.sampleRate;
  h.channels = clip.channels;
  h.samples = clip.samples.size();
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return;
  bool ok = std::fwrite(&h, sizeof h, 1, f) == 1 &&
            std::fwrite(clip.samples.data(), sizeof(int16_t), clip.samples.size(), f) == clip.samples.size();
  // fclose comes first in the test so it runs even after a failed write; it can also report
  // buffered data that did not reach the file.
  ok = std::fclose(f) == 0 && ok;
  if (ok) std::filesystem::rename(temp, target, ec);
  if (!ok || ec) std::filesystem::remove(temp, ec);
}

}  // namespace platform
