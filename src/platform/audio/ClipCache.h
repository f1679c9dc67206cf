#pragma once
#include <cstdint>
#include <filesystem>

#include "platform/audio/AudioClip.h"

namespace platform {

// Synthesised clips kept on disk between runs, one file per clip named by its synthKey: a
// recipe or synthesiser change makes a new key, so a stale file is never read.
// Worker-safe: touches nothing but the files.
class ClipCache {
 public:
  // An empty folder caches nothing.
  ClipCache() = default;
  explicit ClipCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // $XDG_CACHE_HOME/crowdrun/clips, else ~/.cache/crowdrun/clips; empty when neither is known.
  static std::filesystem::path defaultFolder();

  bool enabled() const { return !folder_.empty(); }
  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path file(uint64_t key) const;
  // False when there is no file for the key, or it is damaged or of another key.
  bool read(uint64_t key, AudioClip& out) const;
  // Written aside and renamed into place, so a reader never sees half a file; a cache that
  // cannot be written costs a synthesis next time, nothing else.
  void write(uint64_t key, const AudioClip& clip) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace platform
