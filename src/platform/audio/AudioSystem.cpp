/*
 * Turns clip names into device buffers, one per name, and can leave synthesis to a worker. clip()
 * either reserves a buffer of known length and queues its recipe, or decodes and uploads on the
 * spot. startNext posts a single recipe, and the worker leaves the result in the shared Made slot.
 * collectMade, called from update and finishClips, takes it from there, fills the reserved buffer
 * and posts the next recipe.
 */
#include "platform/audio/AudioSystem.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/core/Log.h"
#include "platform/data/Content.h"

namespace platform {

// What the worker hands back: the clip made last, taken on the main thread.
struct AudioSystem::Made {
  // Guards both fields below. A non-null clip means a result is waiting to be collected.
  std::mutex mutex;
  std::string name;
  std::shared_ptr<const AudioClip> clip;
};

namespace {

ClipLoading defaultLoading(AudioMode mode) {
  if (mode != AudioMode::Default) return {};
  return {ClipCache(ClipCache::defaultFolder()), true};
}

}  // namespace

AudioSystem::AudioSystem(AudioMode mode, std::filesystem::path contentRoot)
    : AudioSystem(mode, std::move(contentRoot), defaultLoading(mode)) {}

AudioSystem::AudioSystem(AudioMode mode, std::filesystem::path contentRoot, ClipLoading loading)
    : device_(mode),
      library_(contentRoot.empty() ? Content::currentRoot() : std::move(contentRoot), std::move(loading.cache)),
      background_(loading.background),
      made_(std::make_shared<Made>()) {
  // Not fatal: .wav names still resolve without the bank.
  if (!library_.bankError().empty()) Log::error("AUDIO: " + library_.bankError());
}

AudioSystem::~AudioSystem() { worker_.stop(); }

std::string AudioSystem::clip(const std::string& name, std::shared_ptr<const AudioBuffer>& out) {
  if (const auto it = buffers_.find(name); it != buffers_.end()) {
    out = it->second;
    return "";
  }
  ClipRecipe recipe;
  if (auto err = library_.resolve(name, recipe); !err.empty()) return err;
  // A WAV takes the other branch, since its recipe does not tell its length.
  if (recipe.synthesised() && (device_.silent() || background_)) {
    std::shared_ptr<AudioBuffer> reserved = device_.reserve(recipe.seconds());
    // A silent device gets the reserved buffer alone; nothing is queued, so pending_ stays empty.
    if (!device_.silent()) {
      pending_.emplace(name, reserved);
      queue_.push_back(std::move(recipe));
      startNext();
    }
    out = reserved;
  } else {
    std::shared_ptr<const AudioClip> decoded;
    if (auto err = library_.get(name, decoded); !err.empty()) return err;
    out = device_.upload(decoded);
  }
  // Errors return before this, so a failed name is tried again at the next request.
  buffers_.emplace(name, out);
  return "";
}

std::string AudioSystem::checkClip(World& world, const std::string& name) {
  AudioSystem* system = world.system<AudioSystem>();
  if (!system) return ClipLibrary(Content::currentRoot()).check(name);
  std::shared_ptr<const AudioBuffer> buffer;
  return system->clip(name, buffer);
}

// One clip at a time: with an inline worker (the browser) each frame makes at most one.
void AudioSystem::startNext() {
  // making_ stays set until collectMade has taken the result, so the single Made slot is not
  // overwritten.
  if (making_ || queue_.empty()) return;
  making_ = true;
  // The job owns its recipe and cache copy and shares made_, so it touches no member of the
  // system.
  worker_.post([recipe = std::move(queue_.front()), cache = library_.cache(), made = made_] {
    auto clip = std::make_shared<AudioClip>();
    ClipLibrary::make(recipe, cache, *clip);  // only a WAV can fail, and those are read at once
    std::lock_guard lock(made->mutex);
    made->name = recipe.name;
    made->clip = std::move(clip);
  });
  queue_.pop_front();
}

void AudioSystem::collectMade() {
  std::string name;
  std::shared_ptr<const AudioClip> clip;
  {
    std::lock_guard lock(made_->mutex);
    if (!made_->clip) return;
    name = std::move(made_->name);
    clip = std::move(made_->clip);
    made_->clip.reset();
  }
  making_ = false;
  if (const auto it = pending_.find(name); it != pending_.end()) {
    device_.fill(*it->second, std::move(clip));
    pending_.erase(it);
  }
  startNext();
}

void AudioSystem::finishClips() {
  while (!pending_.empty()) {
    // Sleeps rather than spins while the worker's thread is busy.
    if (worker_.runPending() == 0 && worker_.mode() == WorkerMode::Thread)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    collectMade();
  }
}

void AudioSystem::update(World&, float dt) {
  // An entry leaves pending_ only once filled, so an empty map also means nothing is queued or
  // being made.
  if (!pending_.empty()) {
    worker_.runPending();
    collectMade();
  }
  device_.update(dt);
}

}  // namespace platform
