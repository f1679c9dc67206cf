#pragma once
#include "platform/core/Component.h"
#include "platform/time/Routine.h"

namespace game {

// The first scene: shows the splash for kSplashSeconds of game time, then opens the main menu.
class SplashControl : public platform::Component {
 public:
  static constexpr float kSplashSeconds = 2.0f;

  void onStart() override;

 private:
  platform::Routine OpenMenuLater();
};

}  // namespace game
