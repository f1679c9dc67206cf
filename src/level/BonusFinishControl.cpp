#include "level/BonusFinishControl.h"

#include "level/TriggerLockControl.h"
#include "platform/core/GameObject.h"
#include "platform/data/Reflect.h"

namespace game {

PLATFORM_REGISTER_COMPONENT(BonusFinishControl) {
  t.field("listPointMove", &BonusFinishControl::listPointMove);
  t.field("Tarbelo", &BonusFinishControl::Tarbelo);
  t.field("isMoveRight", &BonusFinishControl::isMoveRight);
  t.field("speed", &BonusFinishControl::speed);
  t.check([](const BonusFinishControl& c) -> std::string {
    return c.listPointMove.size() < 2 ? "listPointMove needs its two end points" : "";
  });
}

void BonusFinishControl::onUpdate() {
  if (!Tarbelo) return;
  if (auto* lock = Tarbelo->getComponent<TriggerLockControl>(); lock && lock->isStopMove) return;
  const platform::Vec3 target = listPointMove[isMoveRight ? 1 : 0]->position();
  const platform::Vec3 from = Tarbelo->position();
  const platform::Vec3 offset = target - from;
  const float distance = glm::length(offset);
  Tarbelo->setPosition(distance <= speed ? target : from + offset * (speed / distance));
  if (glm::length(target - Tarbelo->position()) < 0.1f) isMoveRight = !isMoveRight;
}

}  // namespace game
