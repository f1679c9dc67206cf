#pragma once
#include "platform/core/Component.h"
#include "platform/data/Values.h"

namespace game {

// Dresses an area with copies of one template and removes itself once they are all gone.
class GroupSpawner : public platform::Component {
 public:
  void onStart() override;
  void onUpdate() override;

  platform::TemplateRef objectToSpawn;
  int amount = 0;
  platform::Ref<platform::GameObject> parent;
};

}  // namespace game
