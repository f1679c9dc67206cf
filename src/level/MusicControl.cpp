/*
 * Chooses a track name for the level, sets both mutes from the stored switches and then starts the
 * track on the Audio_Manager beside it.
 */
#include "level/MusicControl.h"

#include "audio/Audio_Manager.h"
#include "level/LevelTheme.h"
#include "level/RoadManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "run/PlayerPrefsManager.h"

namespace game {

void MusicControl::onStart() {
  auto* player = gameObject().getComponent<Audio_Manager>();
  if (!player) return;
  track = fallbackTrack;
  const auto themes = world().findComponents<LevelTheme>(true);
  // Until a road manager has registered itself, or in a scene without one, the stored level
  // counter stands in.
  const int level = Corvane::RoadManager::statics(world()).instance
                        ? Corvane::RoadManager::statics(world()).instance->currentLevel()
                        : Corvane::PlayerPrefsManager::GetLevel(world());
  if (const Theme* theme = themes.empty() ? nullptr : themes.front()->ThemeOfLevel(level)) track = theme->name;
  // Muting comes before play so that switched-off music is not heard at its start.
  player->setMusicMute(prefs::GetMusicState(world()) != 0);
  player->soundMute = Corvane::PlayerPrefsManager::GetSoundState(world()) != 0;
  if (!track.empty()) player->play(track);
}

PLATFORM_REGISTER_COMPONENT(MusicControl) {
  t.field("fallbackTrack", &MusicControl::fallbackTrack);
  t.field("track", &MusicControl::track);
}

}  // namespace game
