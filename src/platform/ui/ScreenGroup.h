#pragma once
#include "platform/core/Component.h"

namespace platform {

class GameObject;

// Applies to everything under it (itself included): the effective alpha is the product of the
// alphas up the tree, interactable and blocksRaycasts are ANDed up the tree. A group with
// ignoreParentGroups stops the walk: groups above it have no effect. A disabled group
// component counts as absent.
class ScreenGroup final : public Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  // Off: touches pass through the elements under it to what lies below.
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  struct Effect {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
  };
  // The combined effect of the groups on the object and its ancestors.
  static Effect effectOn(const GameObject& object);
};

}  // namespace platform
