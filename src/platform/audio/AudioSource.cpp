/*
 * Exposes a sound source's fields to scene data with their validation, and plays one clip through
 * a voice from the world's AudioSystem. The voice is made on first need by voice(), which play()
 * and onEnable() go through; the setters, stop() and isPlaying() merely skip the back end while
 * there is none. The public fields hold the settings, and applySettings() copies them to the
 * voice, so values set before it exists are not lost.
 */
#include "platform/audio/AudioSource.h"

#include <cassert>

#include "platform/audio/AudioSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/Reflect.h"

namespace platform {

PLATFORM_REGISTER_COMPONENT(AudioSource) {
  t.field("clip", &AudioSource::clip);
  t.field("volume", &AudioSource::volume);
  t.field("pitch", &AudioSource::pitch);
  t.field("loop", &AudioSource::loop);
  t.field("playOnAwake", &AudioSource::playOnAwake);
  t.field("mute", &AudioSource::mute);
  t.method("Play", &AudioSource::play);
  t.method("Stop", &AudioSource::stop);
  t.method("isPlaying", &AudioSource::isPlaying);
  t.check([](const AudioSource& s) -> std::string {
    return s.volume >= 0.0f && s.volume <= 1.0f ? "" : "volume: must be between 0 and 1";
  });
  t.check([](const AudioSource& s) -> std::string { return s.pitch > 0.0f ? "" : "pitch: must be greater than 0"; });
  t.check([](const AudioSource& s) -> std::string {
    if (s.clip.empty()) return "";  // the clip may be set at run time
    const std::string error = AudioSystem::checkClip(s.gameObject().world(), s.clip);
    return error.empty() ? "" : "clip: " + error;
  });
}

// voice() may have just loaded the clip; the name comparison catches a direct write to the field
// since then. With "a" loaded and clip set to "b", this play loads "b" first.
void AudioSource::play() {
  if (!isActiveAndEnabled() || !voice()) return;
  if (clip != loadedClip_) loadClip();
  applySettings();
  voice_->play();
}

void AudioSource::stop() {
  if (voice_) voice_->stop();
}

bool AudioSource::isPlaying() const { return voice_ && voice_->isPlaying(); }

void AudioSource::setClip(const std::string& name) {
  clip = name;
  if (voice_) loadClip();
}

void AudioSource::setVolume(float value) {
  volume = value;
  if (voice_) applySettings();
}

void AudioSource::setPitch(float value) {
  pitch = value;
  if (voice_) applySettings();
}

void AudioSource::setLoop(bool value) {
  loop = value;
  if (voice_) applySettings();
}

void AudioSource::setMute(bool value) {
  mute = value;
  if (voice_) applySettings();
}

// The voice is made as the source comes into play, not at its first sound mid-level.
void AudioSource::onEnable() {
  if (world().system<AudioSystem>()) voice();
  if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }

Voice* AudioSource::voice() {
  if (voice_) return voice_.get();
  AudioSystem* system = world().system<AudioSystem>();
  assert(system && "a world with audio sources needs an AudioSystem (installEngineSystems adds it)");
  if (!system) return nullptr;
  voice_ = system->device().createVoice();
  loadClip();
  return voice_.get();
}

// Needs voice_ to exist. The name is recorded before it is resolved, so a bad name logs once and
// is not retried by each play().
void AudioSource::loadClip() {
  loadedClip_ = clip;
  if (clip.empty()) {
    voice_->setBuffer(nullptr);
    return;
  }
  std::shared_ptr<const AudioBuffer> buffer;
  if (auto err = world().system<AudioSystem>()->clip(clip, buffer); !err.empty())
    Log::error("AUDIO: " + gameObject().path() + ": AudioSource.clip: " + err);
  voice_->setBuffer(buffer);
}

void AudioSource::applySettings() {
  // Muting only lowers the gain: playback runs on, and volume is kept for unmuting.
  voice_->setGain(mute ? 0.0f : volume);
  voice_->setPitch(pitch);
  voice_->setLoop(loop);
}

}  // namespace platform
