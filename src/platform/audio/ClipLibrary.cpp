#include "platform/audio/ClipLibrary.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace platform {
namespace {

constexpr const char* kSoundsFile = "sounds.json";

bool isWavName(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0;
}

}  // namespace

ClipLibrary::ClipLibrary(AudioDevice& device, std::filesystem::path contentRoot)
    : device_(device), contentRoot_(std::move(contentRoot)) {
  try {
    bank_ = SoundBank::load(contentRoot_ / kSoundsFile);
  } catch (const AudioError& e) {
    Log::error(std::string("AUDIO: ") + e.what());
  }
}

std::shared_ptr<const AudioBuffer> ClipLibrary::get(const std::string& name) {
  if (const auto it = cache_.find(name); it != cache_.end()) return it->second;
  auto buffer = device_.upload(load(name));
  cache_.emplace(name, buffer);
  return buffer;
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
