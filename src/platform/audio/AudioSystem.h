#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/ClipLibrary.h"
#include "platform/core/World.h"

namespace platform {

// The world's audio: owns the device and the clips uploaded to it, and moves silent playback
// along with game time. Lives as long as the world, across scene loads.
class AudioSystem : public WorldSystem {
 public:
  // An empty content root means the current content folder.
  explicit AudioSystem(AudioMode mode = AudioMode::Silent, std::filesystem::path contentRoot = {});

  AudioDevice& device() { return device_; }
  // The uploaded clip for a name into `out`; "" or the problem, naming the clip or its file.
  std::string clip(const std::string& name, std::shared_ptr<const AudioBuffer>& out);
  // "" when the name resolves. Loads the clip so the first play does not stall; a world
  // without an AudioSystem (the content validator's) checks against the current content.
  static std::string checkClip(World& world, const std::string& name);

  void update(World& world, float dt) override;

 private:
  AudioDevice device_;
  ClipLibrary library_;
  std::map<std::string, std::shared_ptr<const AudioBuffer>, std::less<>> buffers_;
};

}  // namespace platform
