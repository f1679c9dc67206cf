#pragma once
#include "platform/core/Component.h"

namespace platform {

// A widget the player operates (button, slider). It reacts only while it is interactable:
// its own switch on, enabled, and every screen group above it interactable.
class Selectable : public Component {
 public:
  bool interactable = true;

  bool isInteractable() const;
};

}  // namespace platform
