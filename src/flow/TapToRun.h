#pragma once
#include "platform/core/Component.h"

namespace game {

// A full-screen touch area behind the menu's buttons: the menu says "Tap to run!", so a tap or
// the start of a slide anywhere else on it starts the run. The slide then goes on steering.
class TapToRun : public platform::Component {
 public:
  void onPointerDown(const platform::PointerEvent&) override;
};

}  // namespace game
