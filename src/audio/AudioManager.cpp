/*
 * Plays gameplay's sound effects through audio sources wired up in scene data. On start a
 * component makes itself the world's instance, so the one started last is the one callers reach.
 * Each play method hands its source to one shared helper, which lets a sound in progress run on.
 */
#include "audio/AudioManager.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/data/Reflect.h"

namespace game {

void AudioManager::onStart() { statics(world()).instance = this; }

// A manager started later may already have taken the slot, so only its own pointer is cleared.
void AudioManager::onDestroyed() {
  Statics& s = statics(world());
  if (s.instance == this) s.instance = nullptr;
}

// The source must not be null: the registered check covers the five required ones, and
// playBossDefeatSound tests its own.
void AudioManager::playOnce(platform::AudioSource* source) {
  if (!source->isPlaying()) source->play();
}

void AudioManager::playDieRunnerSound() { playOnce(DieRunnerSound); }
void AudioManager::playGunSound() { playOnce(GunSound); }
void AudioManager::playLevelCompleteSound() { playOnce(LevelCompleteSound); }
void AudioManager::playGameOverSound() { playOnce(GameOverSound); }
void AudioManager::playStartGameSound() { playOnce(PlayGameSound); }
void AudioManager::playBossDefeatSound() {
  if (BossDefeatSound) playOnce(BossDefeatSound);
}

PLATFORM_REGISTER_COMPONENT(AudioManager) {
  t.field("DieRunnerSound", &AudioManager::DieRunnerSound);
  t.field("GunSound", &AudioManager::GunSound);
  t.field("LevelCompleteSound", &AudioManager::LevelCompleteSound);
  t.field("GameOverSound", &AudioManager::GameOverSound);
  t.field("PlayGameSound", &AudioManager::PlayGameSound);
  t.field("BossDefeatSound", &AudioManager::BossDefeatSound);
  t.method("playDieRunnerSound", &AudioManager::playDieRunnerSound);
  t.method("playGunSound", &AudioManager::playGunSound);
  t.method("playLevelCompleteSound", &AudioManager::playLevelCompleteSound);
  t.method("playGameOverSound", &AudioManager::playGameOverSound);
  t.method("playStartGameSound", &AudioManager::playStartGameSound);
  t.method("playBossDefeatSound", &AudioManager::playBossDefeatSound);
  // An empty text means the component passes.
  t.check([](const AudioManager& m) -> std::string {
    const bool all = m.DieRunnerSound && m.GunSound && m.LevelCompleteSound && m.GameOverSound && m.PlayGameSound;
    return all ? "" : "all five sound sources must be set";
  });
}

PLATFORM_RUN_FIELD(AudioManager, AudioManager::Statics, instance);

}  // namespace game
