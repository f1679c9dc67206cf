#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/data/Values.h"

namespace game {

// Spawns the pet chosen in the shop and keeps it wandering among waypoints: one at random
// per arrival, each once per cycle, faster while far from the next one.
class PetController : public platform::Component {
 public:
  static constexpr float kArriveDistance = 1.0f;

  std::vector<platform::TemplateRef> listPets;
  std::vector<platform::GameObject*> listPointMovePets;
  std::vector<platform::GameObject*> tempPointMovePets;
  platform::Ref<platform::GameObject> currentPet;
  platform::GameObject* endPointPet = nullptr;
  float speedPet = 1.5f;

  void onStart() override;
  void onUpdate() override;

 private:
  void DrawWaypoint();
};

}  // namespace game
