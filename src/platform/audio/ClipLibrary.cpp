/*
 * Turns a clip name into samples in two steps: resolve finds the recipe, then make carries it out
 * using only its arguments. get joins the two and remembers the clip, while check stops after
 * resolve for a synthesised sound but loads a WAV.
 */
#include "platform/audio/ClipLibrary.h"

#include <algorithm>

namespace platform {
namespace {

constexpr const char* kSoundsFile = "sounds.json";

// Case matters, and the bare name ".wav" does not count.
bool isWavName(const std::string& name) { return name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0; }

}  // namespace

float ClipRecipe::seconds() const {
  // A WAV recipe has neither part and gives 0 seconds, not its real length.
  const size_t frames = effect ? synthFrames(*effect) : track ? synthFrames(*track) : 0;
  return float(frames) / float(kSynthSampleRate);
}

uint64_t ClipRecipe::key() const { return effect ? synthKey(*effect) : track ? synthKey(*track) : 0; }

ClipLibrary::ClipLibrary(std::filesystem::path contentRoot, ClipCache cache)
    : contentRoot_(std::move(contentRoot)), cache_(std::move(cache)) {
  // A failure is kept rather than raised; resolve returns it for names that need the bank.
  bankError_ = SoundBank::load(contentRoot_ / kSoundsFile, bank_);
}

std::string ClipLibrary::get(const std::string& name, std::shared_ptr<const AudioClip>& out) {
  if (const auto it = clips_.find(name); it != clips_.end()) {
    out = it->second;
    return "";
  }
  ClipRecipe recipe;
  if (auto err = resolve(name, recipe); !err.empty()) return err;
  auto clip = std::make_shared<AudioClip>();
  // Only a clip that was made is remembered, so a failed WAV is read again next time.
  if (auto err = make(recipe, cache_, *clip); !err.empty()) return err;
  out = clip;
  clips_.emplace(name, std::move(clip));
  return "";
}

std::string ClipLibrary::check(const std::string& name) {
  if (clips_.contains(name)) return "";
  ClipRecipe recipe;
  if (auto err = resolve(name, recipe); !err.empty()) return err;
  if (recipe.synthesised()) return "";
  std::shared_ptr<const AudioClip> clip;
  // Goes through get so the WAV read for the check is kept for later use.
  return get(name, clip);
}

std::string ClipLibrary::resolve(const std::string& name, ClipRecipe& out) const {
  // Clears what an earlier resolve left, since synthesised() goes by which parts are set.
  out = ClipRecipe{};
  out.name = name;
  // Comes before the bank error, so WAV files work even with an unreadable sounds.json.
  if (isWavName(name)) return wavPath(name, out.wav);
  if (!bankError_.empty()) return bankError_;
  // Tracks are looked up first, so a track hides an effect of the same name.
  if (const SynthTrack* track = bank_.findTrack(name)) {
    out.track = *track;
    return "";
  }
  const SynthRecipe* effect = bank_.find(name);
  if (!effect) return "unknown sound \"" + name + "\" (not in " + kSoundsFile + " and not a .wav path)";
  out.effect = *effect;
  return "";
}

std::string ClipLibrary::make(const ClipRecipe& recipe, const ClipCache& cache, AudioClip& out) {
  if (!recipe.synthesised()) return loadWav(recipe.wav, out);
  const uint64_t key = recipe.key();
  if (cache.read(key, out)) {
    // The cache file holds no name, so it is set here.
    out.name = recipe.name;
    return "";
  }
  out = recipe.track ? synthesize(*recipe.track, recipe.name) : synthesize(*recipe.effect, recipe.name);
  cache.write(key, out);
  return "";
}

// Clip names come from content files: keep them inside the content folder.
std::string ClipLibrary::wavPath(const std::string& name, std::filesystem::path& out) const {
  const std::filesystem::path relative(name);
  // Compares whole path parts: "sfx/a..b.wav" passes, while "sfx/../b.wav" is refused even though
  // it would stay inside.
  const bool escapes = std::any_of(relative.begin(), relative.end(), [](const auto& part) { return part == ".."; });
  if (relative.has_root_path() || escapes)
    return "sound file \"" + name + "\" must be a path inside the content folder";
  out = contentRoot_ / relative;
  return "";
}

}  // namespace platform
