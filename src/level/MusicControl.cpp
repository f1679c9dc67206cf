#include "level/MusicControl.h"

#include <algorithm>

#include "audio/AudioManager.h"
#include "level/RoadManager.h"
#include "platform/core/GameObject.h"
#include "platform/data/Reflect.h"
#include "run/PlayerPrefsManager.h"

namespace game {

std::string MusicControl::trackForLevel(int level) const {
  if (tracks.empty()) return "";
  const int theme = std::max(level, 0) / std::max(levelsPerTheme, 1);
  return tracks[size_t(theme) % tracks.size()];
}

void MusicControl::onStart() {
  auto* player = gameObject().getComponent<Audio_Manager>();
  if (!player) return;
  const int level = Corvane::RoadManager::instance ? Corvane::RoadManager::instance->currentLevel()
                                                   : Corvane::PlayerPrefsManager::GetLevel();
  track = trackForLevel(level);
  player->setMusicMute(prefs::GetMusicState() != 0);
  player->soundMute = Corvane::PlayerPrefsManager::GetSoundState() != 0;
  if (!track.empty()) player->play(track);
}

PLATFORM_REGISTER_COMPONENT(MusicControl) {
  t.field("tracks", &MusicControl::tracks);
  t.field("levelsPerTheme", &MusicControl::levelsPerTheme);
  t.field("track", &MusicControl::track);
  t.check([](const MusicControl& m) -> std::string {
    return m.levelsPerTheme >= 1 ? "" : "levelsPerTheme must be at least 1";
  });
}

}  // namespace game
