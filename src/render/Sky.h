#pragma once
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace game {

// Keeps the sky centred on the followed object; its rotation stays as authored.
class Sky : public platform::Component {
 public:
  platform::Ref<platform::GameObject> target;

  void onUpdate() override;
};

}  // namespace game
