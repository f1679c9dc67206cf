#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/World.h"
#include "platform/data/Values.h"

namespace platform {
class AudioSource;
}

namespace game {

enum class AudioType { Music = 0, Sound = 1 };

// One named entry of Audio_Manager; its source is made on the player's first frame.
struct Sound {
  std::string name;
  AudioType audioType = AudioType::Music;
  std::string Clip;
  platform::AudioSource* Source = nullptr;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool playOnStart = false;
};

// Plays and stops sounds by name, with separate mutes for music and effects; reached from
// scene bindings only.
class Audio_Manager : public platform::Component {
 public:
  std::vector<Sound> sounds;
  bool soundMute = false;
  bool musicMute = false;
  // The design's class-level fields: one set per world, outliving scene loads.
  struct Statics {
    Audio_Manager* instance = nullptr;
  };
  static Statics& statics(platform::World& world) { return world.state<Statics>(); }

  void play(std::string soundName);
  void stop(std::string soundName);
  // The music switch. Muting stops the music; unmuting plays again the music last asked for,
  // which stays the scene's track while muted.
  void setMusicMute(bool mute);
  const std::string& currentMusic() const { return music_; }

  void onCreated() override;
  void onStart() override;
  void onDestroyed() override;

 private:
  Sound* find(const std::string& soundName);

  std::string music_;
};

}  // namespace game

namespace platform {
// A Sound entry in scene data: {"name": "click", "audioType": "Sound", "Clip": "button_click", ...}.
template <>
struct FieldHook<game::Sound> {
  static std::string load(game::Sound& v, const Json& j, LoadContext* ctx);
  static void save(const game::Sound& v, Json& out);
};
}  // namespace platform
