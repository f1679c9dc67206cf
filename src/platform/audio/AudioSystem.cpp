#include "platform/audio/AudioSystem.h"

#include "platform/core/Log.h"
#include "platform/data/Content.h"

namespace platform {
namespace {

std::filesystem::path currentContentRoot() {
  return Content::current() ? Content::current()->root() : Content::defaultRoot();
}

}  // namespace

AudioSystem::AudioSystem(AudioMode mode, std::filesystem::path contentRoot)
    : device_(mode), library_(contentRoot.empty() ? currentContentRoot() : std::move(contentRoot)) {
  if (!library_.bankError().empty()) Log::error("AUDIO: " + library_.bankError());
}

std::shared_ptr<const AudioBuffer> AudioSystem::clip(const std::string& name) {
  if (const auto it = buffers_.find(name); it != buffers_.end()) return it->second;
  auto buffer = device_.upload(library_.get(name));
  buffers_.emplace(name, buffer);
  return buffer;
}

std::string AudioSystem::checkClip(World& world, const std::string& name) {
  AudioSystem* system = world.system<AudioSystem>();
  if (!system) return ClipLibrary(currentContentRoot()).check(name);
  try {
    system->clip(name);
    return "";
  } catch (const AudioError& e) {
    return e.what();
  }
}

void AudioSystem::update(World&, float dt) { device_.update(dt); }

}  // namespace platform
