#pragma once
#include "platform/core/Component.h"

namespace game {

// The item picked in the item shop, carried by the squad: the model of the selected item (a
// child of `items`, item i = child i) floats over the count badge `anchor`, turning slowly.
// Nothing shows until an unlocked item has been picked.
class CarriedItem : public platform::Component {
 public:
  platform::GameObject* items = nullptr;
  platform::GameObject* anchor = nullptr;
  float lift = 0.85f;             // over the anchor
  float degreesPerSecond = 90.0f;

  void onUpdate() override;

  int shownItem() const { return shown_; }

 private:
  int shown_ = -2;
  float angle_ = 0.0f;
};

}  // namespace game
