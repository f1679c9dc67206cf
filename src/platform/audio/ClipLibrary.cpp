/*
 * Turns a clip name into decoded samples. get() answers from the cache or calls load(), which
 * reads a .wav file or synthesizes a sound from the bank read at construction. Only successes are
 * cached, so a failing name is resolved again on each request.
 */
#include "platform/audio/ClipLibrary.h"

#include <algorithm>

namespace platform {
namespace {

constexpr const char* kSoundsFile = "sounds.json";

// The match is case-sensitive and needs something before the suffix: "a.wav" is a file, while
// ".wav" and "a.WAV" are looked up in the bank.
bool isWavName(const std::string& name) { return name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0; }

}  // namespace

ClipLibrary::ClipLibrary(std::filesystem::path contentRoot) : contentRoot_(std::move(contentRoot)) {
  bankError_ = SoundBank::load(contentRoot_ / kSoundsFile, bank_);
}

std::string ClipLibrary::get(const std::string& name, std::shared_ptr<const AudioClip>& out) {
  if (const auto it = cache_.find(name); it != cache_.end()) {
    out = it->second;
    return "";
  }
  if (auto err = load(name, out); !err.empty()) return err;
  cache_.emplace(name, out);
  return "";
}

std::string ClipLibrary::check(const std::string& name) {
  std::shared_ptr<const AudioClip> clip;
  return get(name, clip);
}

std::string ClipLibrary::load(const std::string& name, std::shared_ptr<const AudioClip>& out) const {
  if (isWavName(name)) {
    std::filesystem::path path;
    if (auto err = wavPath(name, path); !err.empty()) return err;
    AudioClip clip;
    if (auto err = loadWav(path, clip); !err.empty()) return err;
    out = std::make_shared<AudioClip>(std::move(clip));
    return "";
  }
  // Checked after the .wav branch, so files still load when sounds.json is broken.
  if (!bankError_.empty()) return bankError_;
  if (const SynthTrack* track = bank_.findTrack(name)) {
    out = std::make_shared<AudioClip>(synthesize(*track, name));
    return "";
  }
  const SynthRecipe* recipe = bank_.find(name);
  if (!recipe) return "unknown sound \"" + name + "\" (not in " + kSoundsFile + " and not a .wav path)";
  out = std::make_shared<AudioClip>(synthesize(*recipe, name));
  return "";
}

// Clip names come from content files: keep them inside the content folder.
std::string ClipLibrary::wavPath(const std::string& name, std::filesystem::path& out) const {
  const std::filesystem::path relative(name);
  // Compares whole path parts: "a/../b.wav" is refused although it would stay inside, while
  // "a..b.wav" is accepted.
  const bool escapes = std::any_of(relative.begin(), relative.end(), [](const auto& part) { return part == ".."; });
  if (relative.has_root_path() || escapes)
    return "sound file \"" + name + "\" must be a path inside the content folder";
  out = contentRoot_ / relative;
  return "";
}

}  // namespace platform
