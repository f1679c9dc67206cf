#include "level/Door.h"

#include "platform/core/GameObject.h"
#include "platform/data/Reflect.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/physics/Colliders.h"
#include "platform/ui/Text3D.h"

namespace platform {

std::string ValueCodec<game::Bonus>::load(game::Bonus& v, const Json& j, LoadContext* ctx) {
  if (!j.is_object()) return typeMismatch("a bonus {\"bonusType\", \"value\"}", j);
  for (const auto& [key, value] : j.items()) {
    std::string err;
    if (key == "bonusType") {
      err = ValueCodec<game::BonusUtils::BonusType>::load(v.bonusType, value, ctx);
    } else if (key == "value") {
      err = ValueCodec<int>::load(v.value, value, ctx);
    } else {
      err = "unknown bonus field \"" + key + "\"";
    }
    if (!err.empty()) return key + ": " + err;
  }
  return "";
}

Json ValueCodec<game::Bonus>::save(const game::Bonus& v) {
  return Json{{"bonusType", ValueCodec<game::BonusUtils::BonusType>::save(v.bonusType)}, {"value", v.value}};
}

}  // namespace platform

namespace game {

[[maybe_unused]] static const bool kBonusTypeNames = platform::registerEnum<BonusUtils::BonusType>(
    {{"Add", BonusUtils::BonusType::Add}, {"Multiply", BonusUtils::BonusType::Multiply}});

PLATFORM_REGISTER_COMPONENT(Door) {
  t.field("randomBonuses", &Door::randomBonuses);
  t.field("rightBonus", &Door::rightBonus);
  t.field("leftBonus", &Door::leftBonus);
  t.field("doorsColliders", &Door::doorsColliders);
  t.field("rightDoorText", &Door::rightDoorText);
  t.field("leftDoorText", &Door::leftDoorText);
  t.field("rightDoorRenderer", &Door::rightDoorRenderer);
  t.field("leftDoorRenderer", &Door::leftDoorRenderer);
  t.field("addMaterial", &Door::addMaterial);
  t.field("multiplyMaterial", &Door::multiplyMaterial);
}

void Door::onStart() {
  if (randomBonuses) {
    rightBonus = BonusUtils::GetRandomBonus();
    leftBonus = BonusUtils::GetRandomBonus();
  }
  if (rightDoorText) rightDoorText->text = BonusUtils::GetBonusString(rightBonus);
  if (leftDoorText) leftDoorText->text = BonusUtils::GetBonusString(leftBonus);
  Dress(rightDoorRenderer, rightBonus);
  Dress(leftDoorRenderer, leftBonus);
}

void Door::Dress(platform::Renderer* panel, const Bonus& bonus) const {
  const std::string& material =
      bonus.GetBonusType() == BonusUtils::BonusType::Multiply ? multiplyMaterial : addMaterial;
  if (panel && !material.empty()) panel->setMaterial(material);
}

int Door::GetRunnersAmountToAdd(platform::Collider* collidedDoor, int currentRunnersAmount) {
  DisableDoors();
  const bool right = collidedDoor->gameObject().position().x > 0.0f;
  return BonusUtils::GetRunnersAmountToAdd(currentRunnersAmount, right ? rightBonus : leftBonus);
}

void Door::DisableDoors() {
  for (auto* collider : doorsColliders) {
    if (collider) collider->setEnabled(false);
  }
}

}  // namespace game
