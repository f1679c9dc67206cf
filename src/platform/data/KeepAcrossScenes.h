#pragma once
#include "platform/core/Component.h"

namespace platform {

// Scene data's way to keep an object (its root and subtree) through later scene loads, for the
// services that a launch starts once and that must go on answering on every screen.
class KeepAcrossScenes : public Component {
 public:
  void onCreated() override;
};

}  // namespace platform
