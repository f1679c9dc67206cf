#pragma once
#include <string>

#include "platform/core/Component.h"

namespace game {

// Starts the scene's music on its first frame through the Audio_Manager on the same object: in
// a scene with level themes the entry named after the level's theme, elsewhere fallbackTrack;
// muted when the stored music switch ("MUSIC") is off. The player's effects follow the stored
// sound switch.
class MusicControl : public platform::Component {
 public:
  std::string fallbackTrack;
  std::string track;  // the entry asked for, set on the first frame

  void onStart() override;
};

}  // namespace game
