#pragma once
#include "platform/core/Component.h"

namespace platform {

// Marks a moving object (or subtree): pairs are tracked only for colliders with a body on
// their object or an ancestor.
class KinematicBody final : public Component {
 public:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace platform
