#pragma once
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Delegate.h"
#include "platform/core/World.h"

namespace game {

// The gift pointer's lock: the first tap arms it, and the first trigger it then enters stops it
// and, on a prize zone, grants that many runners.
class TriggerLockControl : public platform::Component {
 public:
  void onUpdate() override;
  void onTriggerEnter(const platform::Collision& collision) override;

  // Runners granted by the zone of this name; 0 for anything that is not a prize zone.
  static int PrizeOf(std::string_view zoneName);
  // The design's class-level fields: one set per world, outliving scene loads.
  struct Statics {
    // Raised with the runners a prize zone grants; the squad, which sits above the level,
    // listens and adds them.
    platform::Delegate<int> OnPrizeWon;
  };
  static Statics& statics(platform::World& world) { return world.state<Statics>(); }

  bool isTapChoice = false;
  bool isStopMove = false;
  int count = 0;
  bool isSelected = false;

 private:
  bool TappedThisFrame();
  void SetOwnColliderEnabled(bool enabled);
};

}  // namespace game
