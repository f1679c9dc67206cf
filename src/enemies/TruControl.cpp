#include "enemies/TruControl.h"

#include <vector>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/physics/Colliders.h"
#include "run/ConstanceGame.h"

namespace game {

void TruControl::onUpdate() {
  if (!ConstanceGame::of(world()).IS_ARC_ARROUND || isAttack) return;
  timerAttack += world().time().deltaTime;
  if (timerAttack >= MaxTimerAttack) {
    isAttack = true;
    timerAttack = 0.0f;
  }
}

void TruControl::onContactStay(const platform::Collision& collision) {
  // A falling tower takes no further hit, even if the fight flag comes back before it goes.
  if (hpTower <= 0 || !isAttack || !collision.other->compareTag("mRunner")) return;
  takeHit();
}

void TruControl::takeHit() {
  ConstanceGame::of(world()).CURRENT_ANIM_PLAYER = ANIMATION_PLAYER::ATTACK;
  --hpTower;
  gameObject().setLocalScale(gameObject().localScale() * kShrinkPerHit);
  isAttack = false;
  if (hpTower <= 0) fall();
}

void TruControl::fall() {
  world().destroy(&gameObject(), kFallDelay);
  // Its contacts end now, while its colliders still exist to be named to the runners.
  for (const auto& component : gameObject().components()) {
    if (auto* collider = dynamic_cast<platform::Collider*>(component.get())) collider->setEnabled(false);
  }
  platform::GameObject* chunk = towerChunk();
  if (chunk && chunk->childCount() > 1) {
    world().destroy(chunk->child(1));
  } else {
    platform::Log::error(std::string("tower: no object \"") + kTowerChunk + "\" with a second child to remove");
  }
  ConstanceGame::of(world()).CURRENT_ANIM_PLAYER = ANIMATION_PLAYER::RUN;
  ConstanceGame::of(world()).IS_ARC_ARROUND = false;
}

// The tower's own road piece when it stands in one, so that a level with two towers loses the
// right part; otherwise the first such piece in the scene.
platform::GameObject* TruControl::towerChunk() const {
  for (platform::GameObject* o = gameObject().parent(); o; o = o->parent()) {
    if (o->name() == kTowerChunk) return o;
  }
  return world().find(kTowerChunk);
}

PLATFORM_REGISTER_COMPONENT(TruControl) {
  t.field("isAttack", &TruControl::isAttack);
  t.field("timerAttack", &TruControl::timerAttack);
  t.field("MaxTimerAttack", &TruControl::MaxTimerAttack);
  t.field("hpTower", &TruControl::hpTower);
  t.check([](const TruControl& c) -> std::string {
    if (c.MaxTimerAttack != 0.3f) return "MaxTimerAttack is fixed at 0.3";
    return c.hpTower == 3 ? "" : "hpTower starts at 3";
  });
}

}  // namespace game
