#include "enemies/TruControl.h"

#include "flow/ConstanceGame.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"

namespace game {

PLATFORM_REGISTER_COMPONENT(TruControl) {
  t.field("isAttack", &TruControl::isAttack);
  t.field("timerAttack", &TruControl::timerAttack);
  t.field("MaxTimerAttack", &TruControl::MaxTimerAttack);
  t.field("hpTower", &TruControl::hpTower);
}

void TruControl::onUpdate() {
  if (!ConstanceGame::IS_ARC_ARROUND || isAttack) return;
  timerAttack += world().time().deltaTime;
  if (timerAttack >= MaxTimerAttack) {
    isAttack = true;
    timerAttack = 0.0f;
  }
}

void TruControl::onContactStay(const platform::Collision& collision) {
  if (!collision.other || !collision.other->compareTag("mRunner") || !isAttack) return;
  ConstanceGame::CURRENT_ANIM_PLAYER = ANIMATION_PLAYER::ATTACK;
  --hpTower;
  gameObject().setLocalScale(gameObject().localScale() * kShrink);
  isAttack = false;
  if (hpTower <= 0) Fall();
}

void TruControl::Fall() {
  world().destroy(&gameObject(), kFallDelay);
  if (auto* chunk = world().find("EnemyChunkTower(Clone)"); chunk && chunk->childCount() > 1) world().destroy(chunk->child(1));
  ConstanceGame::CURRENT_ANIM_PLAYER = ANIMATION_PLAYER::RUN;
  ConstanceGame::IS_ARC_ARROUND = false;
}

}  // namespace game
