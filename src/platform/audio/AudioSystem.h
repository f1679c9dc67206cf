#pragma once
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/ClipLibrary.h"
#include "platform/core/Worker.h"
#include "platform/core/World.h"

namespace platform {

// How the clips of sounds.json are made. A silent device makes none: it needs only their
// lengths, which the recipes give.
struct ClipLoading {
  ClipCache cache;          // where made clips are kept between runs
  bool background = false;  // made on a worker, one at a time; a sound played before its
                            // clip is ready starts when it is
};

// The world's audio: owns the device and the clips uploaded to it, and moves silent playback
// along with game time. Lives as long as the world, across scene loads.
class AudioSystem : public WorldSystem {
 public:
  // An empty content root means the current content folder. A system with an output (Default)
  // makes its clips in the background, cached in ClipCache::defaultFolder(); a loopback one
  // makes them when asked, uncached.
  explicit AudioSystem(AudioMode mode = AudioMode::Silent, std::filesystem::path contentRoot = {});
  AudioSystem(AudioMode mode, std::filesystem::path contentRoot, ClipLoading loading);
  ~AudioSystem() override;

  AudioDevice& device() { return device_; }
  // The uploaded clip for a name into `out`; "" or the problem, naming the clip or its file.
  std::string clip(const std::string& name, std::shared_ptr<const AudioBuffer>& out);
  // "" when the name resolves. Starts making the clip so the first play does not wait; a
  // world without an AudioSystem (the content validator's) checks against the current content.
  static std::string checkClip(World& world, const std::string& name);
  // Clips asked for and still being made.
  size_t clipsPending() const { return pending_.size(); }
  // Blocks until every clip asked for is made and uploaded (tests, tools).
  void finishClips();

  void update(World& world, float dt) override;

 private:
  struct Made;
  void collectMade();
  void startNext();

  AudioDevice device_;
  ClipLibrary library_;
  bool background_ = false;
  std::map<std::string, std::shared_ptr<const AudioBuffer>, std::less<>> buffers_;
  std::map<std::string, std::shared_ptr<AudioBuffer>, std::less<>> pending_;  // reserved, being made
  std::deque<ClipRecipe> queue_;                                              // not started yet
  bool making_ = false;
  std::shared_ptr<Made> made_;
  Worker worker_;  // last: stopped before anything its job hands back to goes
};

}  // namespace platform
