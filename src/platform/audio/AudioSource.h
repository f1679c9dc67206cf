#pragma once
#include <memory>
#include <string>

#include "platform/audio/AudioDevice.h"
#include "platform/core/Component.h"

namespace platform {

// Plays one clip through the world's AudioSystem. The fields are scene data; at run time
// change them through the setters, which apply at once (a direct write applies at the next
// play). Disabling the source or its object stops it.
class AudioSource final : public Component {
 public:
  std::string clip;  // a sound of sounds.json or a .wav path under content/
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool playOnAwake = false;
  bool mute = false;

  // Starts the clip from the beginning, also when already playing. Does nothing while the
  // source is disabled or inactive.
  void play();
  void stop();
  bool isPlaying() const;

  // A name that does not resolve logs one error and leaves the source without a clip.
  void setClip(const std::string& name);
  void setVolume(float value);
  void setPitch(float value);
  void setLoop(bool value);
  void setMute(bool value);

  void onEnable() override;
  void onDisable() override;

 private:
  Voice* voice();
  void loadClip();
  void applySettings();

  std::unique_ptr<Voice> voice_;
  std::string loadedClip_;  // the name the voice's buffer came from
};

}  // namespace platform
