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
  // Shown, pulsing, while the pointer waits for the player's tap.
  platform::Ref<platform::GameObject> tapPrompt;
  float promptPulse = 0.15f;  // share of its size the prompt swells by
  float promptRate = 3.0f;    // pulses per second

 private:
  void ShowPrompt(bool waiting);

  float promptAge_ = 0.0f;
  platform::Vec3 promptScale_{0.0f};
};

}  // namespace game
