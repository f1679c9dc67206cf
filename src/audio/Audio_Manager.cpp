/*
 * Plays scene-defined sounds by name and keeps music and effects mutes apart. The first component
 * created in a world holds the instance until it is destroyed. On start each entry gets its own
 * audio source, and until then play and stop find the entry but have nothing to sound. The name of
 * the current music links play, stop and the music switch.
 */
#include "audio/Audio_Manager.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/Reflect.h"

namespace game {

void Audio_Manager::onCreated() {
  Statics& s = statics(world());
  if (!s.instance) s.instance = this;
}

void Audio_Manager::onDestroyed() {
  Statics& s = statics(world());
  if (s.instance == this) s.instance = nullptr;
}

void Audio_Manager::onStart() {
  for (auto& s : sounds) {
    s.Source = gameObject().addComponent<platform::AudioSource>();
    s.Source->setClip(s.Clip);
    s.Source->setVolume(s.volume);
    s.Source->setPitch(s.pitch);
    s.Source->setLoop(s.loop);
    if (s.playOnStart) s.Source->play();
  }
}

// The first entry with the name wins, so a later duplicate is unreachable. The pointer is good
// only while the sounds list is not resized.
Sound* Audio_Manager::find(const std::string& soundName) {
  for (auto& s : sounds) {
    if (s.name == soundName) return &s;
  }
  return nullptr;
}

void Audio_Manager::play(std::string soundName) {
  Sound* s = find(soundName);
  if (!s || !s->Source) return;
  // Noted even while muted, so that unmuting can start a track asked for in silence.
  if (s->audioType == AudioType::Music) music_ = soundName;
  const bool muted = s->audioType == AudioType::Sound ? soundMute : musicMute;
  if (!muted) s->Source->play();
}

void Audio_Manager::setMusicMute(bool mute) {
  musicMute = mute;
  for (auto& s : sounds) {
    if (mute && s.audioType == AudioType::Music && s.Source) s.Source->stop();
  }
  Sound* current = music_.empty() ? nullptr : find(music_);
  if (!mute && current && current->Source && !current->Source->isPlaying()) current->Source->play();
}

void Audio_Manager::stop(std::string soundName) {
  Sound* s = find(soundName);
  if (!s) {
    platform::Log::error("Sound with name " + soundName + " doesn't exist!");
    return;
  }
  if (s->Source) s->Source->stop();
  // A stopped track is forgotten, or the next unmute would bring it back.
  if (soundName == music_) music_.clear();
}

[[maybe_unused]] static const bool kAudioTypeNames =
    platform::registerEnum<AudioType>({{"Music", AudioType::Music}, {"Sound", AudioType::Sound}});

PLATFORM_REGISTER_COMPONENT(Audio_Manager) {
  t.field("sounds", &Audio_Manager::sounds);
  t.field("soundMute", &Audio_Manager::soundMute);
  t.field("musicMute", &Audio_Manager::musicMute);
  t.method("play", &Audio_Manager::play);
  t.method("stop", &Audio_Manager::stop);
  t.method("setMusicMute", &Audio_Manager::setMusicMute);
}

PLATFORM_RUN_FIELD(Audio_Manager, Audio_Manager::Statics, instance);

}  // namespace game
