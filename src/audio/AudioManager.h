#pragma once
#include "platform/core/Component.h"
#include "platform/core/World.h"

namespace platform {
class AudioSource;
}

namespace game {

// The five sound effects gameplay plays through the static instance. A sound that is already
// playing is not restarted.
class AudioManager : public platform::Component {
 public:
  platform::AudioSource* DieRunnerSound = nullptr;
  platform::AudioSource* GunSound = nullptr;
  platform::AudioSource* LevelCompleteSound = nullptr;
  platform::AudioSource* GameOverSound = nullptr;
  platform::AudioSource* PlayGameSound = nullptr;
  // Optional beside the five: the boss's defeat.
  platform::AudioSource* BossDefeatSound = nullptr;
  // The design's class-level fields: one set per world, outliving scene loads.
  struct Statics {
    AudioManager* instance = nullptr;
  };
  static Statics& statics(platform::World& world) { return world.state<Statics>(); }

  void playDieRunnerSound();
  void playGunSound();
  void playLevelCompleteSound();
  void playGameOverSound();
  void playStartGameSound();
  void playBossDefeatSound();

  void onStart() override;
  void onDestroyed() override;

 private:
  static void playOnce(platform::AudioSource* source);
};

}  // namespace game
