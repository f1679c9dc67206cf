#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/Synth.h"

namespace platform {

// Resolves clip names against a content folder and keeps each decoded clip once. A name is
// either a sound of the folder's sounds.json or the path of a .wav file inside the folder.
class ClipLibrary {
 public:
  explicit ClipLibrary(std::filesystem::path contentRoot);

  // The decoded clip into `out`; "" or the problem, naming the clip or the file.
  std::string get(const std::string& name, std::shared_ptr<const AudioClip>& out);
  // Empty when `name` resolves, else the reason.
  std::string check(const std::string& name);
  // Why sounds.json could not be read, or "".
  const std::string& bankError() const { return bankError_; }
  const SoundBank& bank() const { return bank_; }

 private:
  std::string load(const std::string& name, std::shared_ptr<const AudioClip>& out) const;
  std::string wavPath(const std::string& name, std::filesystem::path& out) const;

  std::filesystem::path contentRoot_;
  SoundBank bank_;
  std::string bankError_;
  std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> cache_;
};

}  // namespace platform
