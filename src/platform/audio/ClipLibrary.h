#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/ClipCache.h"
#include "platform/audio/Synth.h"

namespace platform {

// What a clip name resolved to, enough to make the clip anywhere: a copy, so a worker thread
// may make it while the library goes on.
struct ClipRecipe {
  std::string name;
  std::filesystem::path wav;  // set for a .wav file
  std::optional<SynthRecipe> effect;
  std::optional<SynthTrack> track;

  bool synthesised() const { return effect || track; }
  // Seconds a synthesised clip lasts, known without making it.
  float seconds() const;
  uint64_t key() const;
};

// Resolves clip names against a content folder and keeps each decoded clip once. A name is
// either a sound of the folder's sounds.json or the path of a .wav file inside the folder.
// Synthesised clips are read from the cache when it has them, else made and stored there.
class ClipLibrary {
 public:
  explicit ClipLibrary(std::filesystem::path contentRoot, ClipCache cache = {});

  // The decoded clip into `out`; "" or the problem, naming the clip or the file.
  std::string get(const std::string& name, std::shared_ptr<const AudioClip>& out);
  // Empty when `name` resolves, else the reason. A WAV file is read to check it; a recipe is
  // not synthesised.
  std::string check(const std::string& name);
  // What `name` stands for, into `out`; "" or the reason it does not resolve.
  std::string resolve(const std::string& name, ClipRecipe& out) const;
  // Makes the clip: reads the WAV, or the cached clip, or synthesises it and caches it.
  // Touches nothing of the library, so it may run on any thread.
  static std::string make(const ClipRecipe& recipe, const ClipCache& cache, AudioClip& out);

  // Why sounds.json could not be read, or "".
  const std::string& bankError() const { return bankError_; }
  const SoundBank& bank() const { return bank_; }
  const ClipCache& cache() const { return cache_; }

 private:
  std::string wavPath(const std::string& name, std::filesystem::path& out) const;

  std::filesystem::path contentRoot_;
  ClipCache cache_;
  SoundBank bank_;
  std::string bankError_;
  std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips_;
};

}  // namespace platform
