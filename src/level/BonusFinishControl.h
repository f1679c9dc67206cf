#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace game {

// Slides the gift pointer back and forth between two end points until its lock stops it.
class BonusFinishControl : public platform::Component {
 public:
  void onUpdate() override;

  std::vector<platform::GameObject*> listPointMove;
  platform::Ref<platform::GameObject> Tarbelo;  // destroyed with its parent once a prize is granted
  bool isMoveRight = true;
  float speed = 0.3f;  // world units per frame, not scaled by frame time
};

}  // namespace game
