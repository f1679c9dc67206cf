#pragma once
#include "platform/core/Component.h"
#include "platform/data/Values.h"

namespace game {

// The game world behind the title screens: a crowd in the player's skin running along a road
// of road pieces, with the object's children (the camera) riding along. After loopLength
// from where it starts the whole parade steps back by loopLength onto road that looks the same.
class MenuParade : public platform::Component {
 public:
  platform::TemplateRef runner;     // a figure with an Animator and a SkinnedMeshRenderer below
  platform::TemplateRef roadPiece;  // laid end to end from z = 0
  int roadPieces = 12;
  float pieceLength = 20.0f;
  int count = 24;
  float spacing = 0.35f;  // spiral radius factor of the crowd
  float speed = 5.0f;
  float loopLength = 160.0f;

  void onStart() override;
  void onUpdate() override;

 private:
  platform::GameObject* crowd_ = nullptr;
  float startZ_ = 0.0f;
};

}  // namespace game
