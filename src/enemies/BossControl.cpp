#include "enemies/BossControl.h"

#include <algorithm>

#include "audio/AudioManager.h"
#include "level/FinishLine.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/gfx/RenderSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "squad/Runner.h"

namespace game {

PLATFORM_REGISTER_COMPONENT(BossControl) {
  t.field("countRunnerDie", &BossControl::countRunnerDie);
  t.field("Current_HP_Img", &BossControl::Current_HP_Img);
  t.field("hpBoss", &BossControl::hpBoss);
  t.field("MaxHP", &BossControl::MaxHP);
  t.field("isDie", &BossControl::isDie);
  t.field("isAttack", &BossControl::isAttack);
  t.field("timerAttack", &BossControl::timerAttack);
  t.field("MaxTimerAttack", &BossControl::MaxTimerAttack);
  t.field("timerUnAttack", &BossControl::timerUnAttack);
  t.field("MaxTimerUnAttack", &BossControl::MaxTimerUnAttack);
  t.field("animator", &BossControl::animator);
  t.field("hpAnchor", &BossControl::hpAnchor);
  t.field("weaponArm", &BossControl::weaponArm);
  t.field("swingAngle", &BossControl::swingAngle);
  t.field("swingSeconds", &BossControl::swingSeconds);
  t.check([](const BossControl& b) { return b.swingSeconds <= 0.0f ? "swingSeconds must be above 0" : ""; });
}

void BossControl::onStart() {
  SetBar(1.0f);
  ShowBar();
  if (weaponArm) armRest_ = weaponArm->localRotation();
}

void BossControl::onUpdate() {
  ShowBar();
  PlaceBar();
  Swing(world().time().deltaTime);
  if (ConstanceGame::of(world()).IS_ARC_ARROUND) {
    RunFightTimers();
    Trigger(isDie ? "triggerDie" : "triggerAttack");
  }
  if (isDie) Trigger("triggerDie");
}

void BossControl::RunFightTimers() {
  const float dt = world().time().deltaTime;
  if (isAttack) {
    timerUnAttack += dt;
    if (timerUnAttack >= MaxTimerUnAttack) {
      isAttack = false;
      timerUnAttack = 0.0f;
    }
  } else {
    timerAttack += dt;
    if (timerAttack >= MaxTimerAttack) {
      isAttack = true;
      timerAttack = 0.0f;
    }
  }
}

void BossControl::onTriggerStay(const platform::Collision& collision) {
  if (isDie || !collision.other->compareTag("mRunner") || !isAttack) return;
  ConstanceGame::of(world()).CURRENT_ANIM_PLAYER = ANIMATION_PLAYER::ATTACK;
  ++countRunnerDie;
  hpBoss -= 1.0f;
  // Ten hit points against a growing strike count: the fifth strike kills.
  if (hpBoss <= float(countRunnerDie)) {
    Die();
  } else {
    StrikeRunner(collision);
  }
}

void BossControl::Die() {
  ConstanceGame::of(world()).CURRENT_ANIM_PLAYER = ANIMATION_PLAYER::WIN;
  SetBar(0.0f);
  isDie = true;
  world().destroy(&gameObject(), 2.5f);
  if (auto* finishLine = world().findComponent<FinishLine>()) finishLine->PlayConfettiParticles();
  Corvane::UIManager::statics(world()).setLevelCompleteDelegate.invoke(3);
}

void BossControl::StrikeRunner(const platform::Collision& collision) {
  SetBar(hpBoss / MaxHP);
  if (collision.otherCollider) collision.otherCollider->setEnabled(false);
  if (AudioManager::instance) AudioManager::instance->playDieRunnerSound();
  if (auto* runner = collision.other->getComponent<Runner>()) runner->ExplodeBoss();
  isAttack = false;
  swingAge_ = 0.0f;
}

platform::Vec2 BossControl::barPosition(platform::Vec2 screenPoint, float canvasScale) {
  const float scale = canvasScale > 0.0f ? canvasScale : 1.0f;
  return {screenPoint.x / scale, -screenPoint.y / scale};
}

void BossControl::PlaceBar() {
  if (!Current_HP_Img || !hpAnchor || !ConstanceGame::of(world()).IS_ARC_ARROUND) return;
  auto* renders = world().system<platform::RenderSystem>();
  platform::GameObject* back = Current_HP_Img->gameObject().parent();
  auto* rect = back ? back->getComponent<platform::RectTransform>() : nullptr;
  auto* canvas = platform::Canvas::of(Current_HP_Img->gameObject());
  if (!renders || !rect || !canvas) return;
  const auto onScreen = renders->worldToScreen(hpAnchor->position());
  if (!onScreen) return;
  rect->anchorMin = rect->anchorMax = {0.0f, 1.0f};
  rect->anchoredPosition = barPosition(*onScreen, canvas->scaleFactor());
}

// Down fast, then up again within the rest that follows every strike.
void BossControl::Swing(float dt) {
  if (!weaponArm || swingAge_ < 0.0f) return;
  swingAge_ += dt;
  const float down = std::min(swingAge_ / swingSeconds, 1.0f);
  const float rise = std::max(MaxTimerAttack - swingSeconds, swingSeconds);
  const float up = std::clamp((swingAge_ - swingSeconds) / rise, 0.0f, 1.0f);
  const float angle = swingAngle * (down - up);
  weaponArm->setLocalRotation(armRest_ * glm::angleAxis(glm::radians(angle), platform::Vec3(1, 0, 0)));
  if (up >= 1.0f) swingAge_ = -1.0f;
}

void BossControl::SetBar(float fraction) {
  if (Current_HP_Img) Current_HP_Img->fillAmount = fraction;
}

// The hit-point bar is a screen overlay: it only means something once the fight is on.
void BossControl::ShowBar() {
  if (!Current_HP_Img) return;
  if (auto* canvas = platform::Canvas::of(Current_HP_Img->gameObject()))
    canvas->setEnabled(ConstanceGame::of(world()).IS_ARC_ARROUND);
}

void BossControl::Trigger(const char* name) {
  if (animator) animator->setTrigger(name);
}

}  // namespace game
