#pragma once
#include "platform/core/Component.h"

namespace game {

// Starts and stops the runners of the player's squad on the screen events.
class SquadAnimator : public platform::Component {
 public:
  platform::GameObject* runnersParent = nullptr;

  void StartRunning();
  void StopRunning();
  void StopRunning(int none);  // the level-complete event's stars count is ignored

  void onCreated() override;
  void onDestroyed() override;
};

}  // namespace game
