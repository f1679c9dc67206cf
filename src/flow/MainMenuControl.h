#pragma once
#include "platform/core/Component.h"

namespace game {

// The main menu's buttons.
class MainMenuControl : public platform::Component {
 public:
  void PressPlay();
  void PressShop();
};

}  // namespace game
