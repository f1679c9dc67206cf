#pragma once
#include <string>
#include <vector>

#include "level/BonusUtils.h"
#include "platform/core/Component.h"
#include "platform/data/Values.h"
#include "platform/math/Math.h"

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
  void onUpdate() override;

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
  // Label text and its pill per bonus type, so add and multiply read apart at a glance.
  platform::Vec4 addTextColor{1.0f, 1.0f, 1.0f, 1.0f};
  platform::Vec4 addTextBackground{0.0f};
  platform::Vec4 multiplyTextColor{1.0f, 1.0f, 1.0f, 1.0f};
  platform::Vec4 multiplyTextBackground{0.0f};
  // The taken gate flashes (its panel tinted by flashTint) and bursts away over flashSeconds;
  // the other gate fades to fadedAlpha.
  platform::Vec4 flashTint{8.0f, 8.0f, 8.0f, 1.8f};
  float flashSeconds = 0.4f;
  float fadedAlpha = 0.3f;

  // Seconds since a gate was taken; below 0 while the door is open.
  float usedAge() const { return usedAge_; }

 private:
  struct Gate {
    platform::Renderer* panel = nullptr;
    platform::Text3D* text = nullptr;
    platform::Vec4 textColor{1.0f};
    platform::Vec4 textBackground{0.0f};
    platform::Vec3 panelScale{1.0f};
  };

  void DisableDoors();
  void Dress(platform::Renderer* panel, platform::Text3D* text, const Bonus& bonus) const;
  void Burst(Gate& gate, float t) const;
  void Fade(Gate& gate, float t) const;

  Gate taken_;
  Gate other_;
  float usedAge_ = -1.0f;
};

}  // namespace game

namespace platform {

// A bonus in scene data: {"bonusType": "Add", "value": 25}.
template <>
struct FieldHook<game::Bonus> {
  static std::string load(game::Bonus& v, const Json& j, LoadContext* ctx);
  static void save(const game::Bonus& v, Json& out);
};

}  // namespace platform
