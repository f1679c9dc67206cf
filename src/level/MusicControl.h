#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace game {

// Starts the scene's music on its first frame through the Audio_Manager on the same object:
// the track of the level's theme, muted when the stored music switch ("MUSIC") is off; the
// player's effects follow the stored sound switch.
class MusicControl : public platform::Component {
 public:
  std::vector<std::string> tracks;  // Audio_Manager entry names, one per theme
  int levelsPerTheme = 1;
  std::string track;  // the one playing, set on the first frame

  // The entry for a level: themes follow one another every levelsPerTheme levels and repeat.
  std::string trackForLevel(int level) const;

  void onStart() override;
};

}  // namespace game
