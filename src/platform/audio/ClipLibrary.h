#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/Synth.h"

namespace platform {

// Resolves clip names for one device and keeps each clip uploaded once. A name is either a
// sound of the content folder's sounds.json or the path of a .wav file inside the content folder.
class ClipLibrary {
 public:
  // A broken sounds.json is logged once; its sounds then fail to resolve by name.
  ClipLibrary(AudioDevice& device, std::filesystem::path contentRoot);

  // Throws AudioError naming the clip or the file.
  std::shared_ptr<const AudioBuffer> get(const std::string& name);
  // Empty when `name` resolves, else the reason; loads the clip so a later play never stalls.
  std::string check(const std::string& name);

  const SoundBank& bank() const { return bank_; }

 private:
  std::shared_ptr<const AudioClip> load(const std::string& name) const;
  std::filesystem::path wavPath(const std::string& name) const;

  AudioDevice& device_;
  std::filesystem::path contentRoot_;
  SoundBank bank_;
  std::map<std::string, std::shared_ptr<const AudioBuffer>, std::less<>> cache_;
};

}  // namespace platform
