#pragma once
#include <vector>

#include "platform/core/Component.h"

namespace game {

// Slides the gift pointer back and forth between two end points until its lock stops it.
class BonusFinishControl : public platform::Component {
 public:
  void onUpdate() override;

  std::vector<platform::GameObject*> listPointMove;
  platform::GameObject* Tarbelo = nullptr;
  bool isMoveRight = true;
  float speed = 0.3f;  // world units per frame, not scaled by frame time
};

}  // namespace game
