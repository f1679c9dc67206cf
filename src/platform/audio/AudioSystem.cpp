/*
 * Gives each clip name one device buffer per world: the library decodes the clip, the device
 * uploads it, and buffers_ answers later requests. A name that fails to decode is not stored, so
 * it is tried again next time.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/core/Log.h"
#include "platform/data/Content.h"

namespace platform {

AudioSystem::AudioSystem(AudioMode mode, std::filesystem::path contentRoot)
    : device_(mode), library_(contentRoot.empty() ? Content::currentRoot() : std::move(contentRoot)) {
  if (!library_.bankError().empty()) Log::error("AUDIO: " + library_.bankError());
}

std::string AudioSystem::clip(const std::string& name, std::shared_ptr<const AudioBuffer>& out) {
  if (const auto it = buffers_.find(name); it != buffers_.end()) {
    out = it->second;
    return "";
  }
  std::shared_ptr<const AudioClip> decoded;
  if (auto err = library_.get(name, decoded); !err.empty()) return err;
  out = device_.upload(decoded);
  buffers_.emplace(name, out);
  return "";
}

std::string AudioSystem::checkClip(World& world, const std::string& name) {
  AudioSystem* system = world.system<AudioSystem>();
  // This library lasts for one call, so sounds.json is read anew and the decoded clip is dropped.
  if (!system) return ClipLibrary(Content::currentRoot()).check(name);
  std::shared_ptr<const AudioBuffer> buffer;
  return system->clip(name, buffer);
}

void AudioSystem::update(World&, float dt) { device_.update(dt); }

}  // namespace platform
