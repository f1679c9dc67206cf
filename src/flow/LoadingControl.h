#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/time/Routine.h"

namespace platform {
class Text;
class Image;
}  // namespace platform

namespace game {

// Loads the game scene in the background; the bar shows the load's own progress.
class LoadingControl : public platform::Component {
 public:
  void onStart() override;
  void onFixedUpdate() override;

  platform::Text* Status = nullptr;
  platform::Image* ProcessBar = nullptr;
  std::string status;
  float index = 0.0f;

 private:
  platform::Routine LoadGame();
};

}  // namespace game
