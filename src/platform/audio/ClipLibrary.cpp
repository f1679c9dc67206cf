#include "platform/audio/ClipLibrary.h"

#include <algorithm>

namespace platform {
namespace {

constexpr const char* kSoundsFile = "sounds.json";

bool isWavName(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0;
}

}  // namespace

ClipLibrary::ClipLibrary(std::filesystem::path contentRoot) : contentRoot_(std::move(contentRoot)) {
  try {
    bank_ = SoundBank::load(contentRoot_ / kSoundsFile);
  } catch (const AudioError& e) {
    bankError_ = e.what();
  }
}

std::shared_ptr<const AudioClip> ClipLibrary::get(const std::string& name) {
  if (const auto it = cache_.find(name); it != cache_.end()) return it->second;
  auto clip = load(name);
  cache_.emplace(name, clip);
  return clip;
}

std::string ClipLibrary::check(const std::string& name) {
  try {
    get(name);
    return "";
  } catch (const AudioError& e) {
    return e.what();
  }
}

std::shared_ptr<const AudioClip> ClipLibrary::load(const std::string& name) const {
  if (isWavName(name)) return std::make_shared<AudioClip>(loadWav(wavPath(name)));
  if (!bankError_.empty()) throw AudioError(bankError_);
  const SynthRecipe* recipe = bank_.find(name);
  if (!recipe) throw AudioError("unknown sound \"" + name + "\" (not in " + kSoundsFile + " and not a .wav path)");
  return std::make_shared<AudioClip>(synthesize(*recipe, name));
}

// Clip names come from content files: keep them inside the content folder.
std::filesystem::path ClipLibrary::wavPath(const std::string& name) const {
  const std::filesystem::path relative(name);
  const bool escapes = std::any_of(relative.begin(), relative.end(), [](const auto& part) { return part == ".."; });
  if (relative.has_root_path() || escapes)
    throw AudioError("sound file \"" + name + "\" must be a path inside the content folder");
  return contentRoot_ / relative;
}

}  // namespace platform
