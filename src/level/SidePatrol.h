#pragma once
#include <optional>

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace game {

// Sends its object back and forth between two world x positions for as long as it exists, each
// leg a linear position tween of patrolDuration seconds whatever its length. Runners die on the
// obstacle's collider through their own tests; the patrol itself touches nothing else.
class SidePatrol : public platform::Component {
 public:
  platform::Vec2 minMaxX{0.0f};  // starting end, other end (world x)
  float patrolDuration = 1.0f;
  platform::Vec3 targetPosition{0.0f};  // end of the leg under way

  void onStart() override;

 private:
  void startLeg();
  void turnBack();
};

}  // namespace game
