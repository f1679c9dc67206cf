/*
 * Turns one tap and one trigger contact into a gift of runners. Update waits for the tap, switches
 * the object's own collider on and sets isTapChoice, without which the trigger handler ignores
 * contacts. The handler then looks the zone up by name, raises OnPrizeWon with the amount and sets
 * isSelected, so one pointer pays at most once.
 */
#include "level/TriggerLockControl.h"

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/physics/Colliders.h"
#include "run/ConstanceGame.h"

namespace game {

PLATFORM_REGISTER_COMPONENT(TriggerLockControl) {
  t.field("isTapChoice", &TriggerLockControl::isTapChoice);
  t.field("isStopMove", &TriggerLockControl::isStopMove);
  t.field("count", &TriggerLockControl::count);
  t.field("isSelected", &TriggerLockControl::isSelected);
}

int TriggerLockControl::PrizeOf(std::string_view zoneName) {
  if (zoneName == "PlaneBonus") return 20;
  if (zoneName == "PlaneBonus1") return 40;
  if (zoneName == "PlaneBonus2") return 30;
  return 0;
}

// On touch screens only the frame a finger lands counts, so a finger already held down does not
// arm the pointer.
bool TriggerLockControl::TappedThisFrame() {
  const platform::Input& input = world().input();
  if (platform::Input::isEditor()) return input.getMouseButton(0);
  return input.touchCount() > 0 && input.getTouch(0).phase == platform::TouchPhase::Began;
}

void TriggerLockControl::SetOwnColliderEnabled(bool enabled) {
  if (auto* collider = gameObject().getComponent<platform::Collider>()) collider->setEnabled(enabled);
}

void TriggerLockControl::onUpdate() {
  // The first tap raises count to 1, which shuts out later taps.
  if (count != 0 || !TappedThisFrame()) return;
  SetOwnColliderEnabled(true);
  isTapChoice = true;
  ++count;
}

void TriggerLockControl::onTriggerEnter(const platform::Collision& collision) {
  if (isSelected || !isTapChoice) return;
  ConstanceGame::of(world()).IS_EXIT_BONUS = true;
  isStopMove = true;
  const int prize = PrizeOf(collision.other->name());
  platform::Log::info("giftRunner: " + std::to_string(prize));
  // A zone without a prize has already set isStopMove but leaves isSelected false, so a later
  // contact can still pay.
  if (prize == 0) return;
  ++count;
  SetOwnColliderEnabled(false);
  statics(world()).OnPrizeWon(prize);
  ConstanceGame::of(world()).IS_TRIGGER_BONUS = false;
  isSelected = true;
  if (auto* parent = gameObject().parent()) world().destroy(parent, 1.0f);
}

}  // namespace game
