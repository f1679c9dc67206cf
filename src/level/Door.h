#pragma once
#include <string>
#include <vector>

#include "level/BonusUtils.h"
#include "platform/core/Component.h"
#include "platform/data/Values.h"

namespace platform {
class Collider;
class Renderer;
class Text3D;
}  // namespace platform

namespace game {

// A pair of gates across the road: the first gate the squad touches yields its bonus and both
// stop reacting.
class Door : public platform::Component {
 public:
  void onStart() override;

  // Disables both gates and returns the runners to add for the side of collidedDoor
  // (x > 0 is the right gate).
  int GetRunnersAmountToAdd(platform::Collider* collidedDoor, int currentRunnersAmount);

  bool randomBonuses = true;
  Bonus rightBonus;
  Bonus leftBonus;
  std::vector<platform::Collider*> doorsColliders;
  platform::Text3D* rightDoorText = nullptr;
  platform::Text3D* leftDoorText = nullptr;
  // Gate panels, dressed in the material of their bonus type (optional).
  platform::Renderer* rightDoorRenderer = nullptr;
  platform::Renderer* leftDoorRenderer = nullptr;
  std::string addMaterial;
  std::string multiplyMaterial;

 private:
  void DisableDoors();
  void Dress(platform::Renderer* panel, const Bonus& bonus) const;
};

}  // namespace game

namespace platform {

// A bonus in scene data: {"bonusType": "Add", "value": 25}.
template <>
struct ValueCodec<game::Bonus> {
  static std::string load(game::Bonus& v, const Json& j, LoadContext* ctx);
  static Json save(const game::Bonus& v);
};

}  // namespace platform
