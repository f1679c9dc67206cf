#pragma once
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Delegate.h"

namespace game {

// The gift pointer's lock: the first tap arms it, and the first trigger it then enters stops it
// and, on a prize zone, grants that many runners.
class TriggerLockControl : public platform::Component {
 public:
  void onUpdate() override;
  void onTriggerEnter(const platform::Collision& collision) override;

  // Runners granted by the zone of this name; 0 for anything that is not a prize zone.
  static int PrizeOf(std::string_view zoneName);
  // Raised with the world and the runners a prize zone grants; the squad, which sits above the
  // level, listens and adds them.
  static platform::Delegate<platform::World&, int> OnPrizeWon;

  bool isTapChoice = false;
  bool isStopMove = false;
  int count = 0;
  bool isSelected = false;

 private:
  bool TappedThisFrame();
  void SetOwnColliderEnabled(bool enabled);
};

}  // namespace game
