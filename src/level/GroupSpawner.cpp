/*
 * Fills parent with amount copies at start, then checks on each update whether a child is left and
 * destroys its own object when none is.
 */
#include "level/GroupSpawner.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/Content.h"
#include "platform/data/Reflect.h"

namespace game {

PLATFORM_REGISTER_COMPONENT(GroupSpawner) {
  t.field("objectToSpawn", &GroupSpawner::objectToSpawn);
  t.field("amount", &GroupSpawner::amount);
  t.field("parent", &GroupSpawner::parent);
  t.check([](const GroupSpawner& s) -> std::string { return s.amount < 0 ? "amount must not be negative" : ""; });
}

void GroupSpawner::onStart() {
  if (!parent) return;
  for (int i = 0; i < amount; ++i) platform::instantiate(objectToSpawn, parent.get());
}

void GroupSpawner::onUpdate() {
  // A parent that is gone or was not set counts as empty too, so the spawner does not outlive its
  // area.
  if (!parent || parent->childCount() == 0) world().destroy(&gameObject());
}

}  // namespace game
