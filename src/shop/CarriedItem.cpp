/*
 * Works out each frame which item should be visible, switches the models only when that changes,
 * then places and turns their common parent.
 */
#include "shop/CarriedItem.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "run/PlayerPrefsManager.h"
#include "shop/ShopManager.h"

namespace game {

void CarriedItem::onUpdate() {
  if (!items) return;
  const int selected = Corvane::ShopManager::SelectedItem(world());
  const int show = selected >= 0 && Corvane::PlayerPrefsManager::GetItemUnlockedState(world(), selected) == 1 ? selected : -1;
  // shown_ starts at -2, which equals neither an item index nor the -1 for nothing, so the first
  // update sets every child's state even when all must be hidden.
  if (show != shown_) {
    shown_ = show;
    for (size_t i = 0; i < items->childCount(); ++i) items->child(i)->setActive(int(i) == show);
  }
  if (show < 0) return;
  if (anchor) items->setLocalPosition(anchor->localPosition() + platform::Vec3(0.0f, lift, 0.0f));
  // At 90 degrees per second a frame of 0.02 s adds 1.8 degrees.
  angle_ += degreesPerSecond * world().time().deltaTime;
  items->setLocalRotation(glm::angleAxis(glm::radians(angle_), platform::Vec3(0, 1, 0)));
}

PLATFORM_REGISTER_COMPONENT(CarriedItem) {
  t.field("items", &CarriedItem::items);
  t.field("anchor", &CarriedItem::anchor);
  t.field("lift", &CarriedItem::lift);
  t.field("degreesPerSecond", &CarriedItem::degreesPerSecond);
}

}  // namespace game
