/*
 * Runs a boss fight from trigger contacts and per-frame timers, and animates the weapon arm, the
 * hit-point bar and the defeat. While IS_ARC_ARROUND is set, RunFightTimers flips isAttack between
 * ready and resting; onTriggerStay accepts a runner only while ready and passes it to StrikeRunner
 * or Die. Those two start the animations by setting swingAge_ or defeatAge_ to zero, and onUpdate
 * advances them; a negative age means idle.
 */
#include "enemies/BossControl.h"

#include <algorithm>

#include "audio/AudioManager.h"
#include "level/FinishLine.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/gfx/RenderSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "run/ConstanceGame.h"
#include "run/PlayerPrefsManager.h"
#include "run/UIManager.h"
#include "squad/Runner.h"
#include "squad/SquadCamera.h"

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
  t.field("look", &BossControl::look);
  t.field("defeatBurst", &BossControl::defeatBurst);
  // Swing divides by swingSeconds, so zero has to be refused here.
  t.check([](const BossControl& b) { return b.swingSeconds <= 0.0f ? "swingSeconds must be above 0" : ""; });
}

void BossControl::onStart() {
  SetBar(1.0f);
  ShowBar();
  // Later poses are built on these rest values and not on the current pose, so rotations do not
  // add up from frame to frame.
  if (weaponArm) armRest_ = weaponArm->localRotation();
  if (look) {
    lookRest_ = look->localRotation();
    lookScale_ = look->localScale();
  }
}

void BossControl::onUpdate() {
  ShowBar();
  PlaceBar();
  Swing(world().time().deltaTime);
  PlayDefeat(world().time().deltaTime);
  if (ConstanceGame::of(world()).IS_ARC_ARROUND) {
    RunFightTimers();
    Trigger(isDie ? "triggerDie" : "triggerAttack");
  }
  // The figure stays for a while after dying, so this is sent whether or not the fight flag is
  // still set.
  if (isDie) Trigger("triggerDie");
}

// isAttack means ready: it lapses after MaxTimerUnAttack and comes back after MaxTimerAttack of
// rest. A strike also ends the ready phase but leaves timerUnAttack where it stood, so ready time
// adds up across strikes until it reaches the limit.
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
  // StrikeRunner clears isAttack, so with several runners inside the trigger only the first
  // contact of a ready phase counts.
  if (isDie || !collision.other->compareTag("mRunner") || !isAttack) return;
  ConstanceGame::of(world()).CURRENT_ANIM_PLAYER = ANIMATION_PLAYER::ATTACK;
  ++countRunnerDie;
  // From 10 points and no strikes, the two numbers run 9 and 1, 8 and 2, 7 and 3, 6 and 4, then 5
  // and 5, where the test below holds.
  hpBoss -= 1.0f;
  // Ten hit points against a growing strike count: the fifth strike kills.
  if (hpBoss <= float(countRunnerDie)) {
    Die();
  } else {
    StrikeRunner(collision);
  }
}

// The last strike comes here instead of to StrikeRunner, so its runner survives. isDie blocks
// further strikes, which keeps this to one run. The 2.5 s before removal leave room for
// PlayDefeat, which has shrunk the figure away after 0.5 + 0.4 + 0.12 = 1.02 s.
void BossControl::Die() {
  ConstanceGame::of(world()).CURRENT_ANIM_PLAYER = ANIMATION_PLAYER::WIN;
  SetBar(0.0f);
  isDie = true;
  world().destroy(&gameObject(), 2.5f);
  defeatAge_ = 0.0f;
  // Stops a swing in progress, leaving the arm where it is while the body falls.
  swingAge_ = -1.0f;
  if (auto* finishLine = world().findComponent<FinishLine>()) finishLine->PlayConfettiParticles();
  Corvane::UIManager::statics(world()).setLevelCompleteDelegate.invoke(3);
}

void BossControl::StrikeRunner(const platform::Collision& collision) {
  // With the default values the fourth strike leaves the bar at 6 / 10; the fifth empties it at
  // once in Die.
  SetBar(hpBoss / MaxHP);
  // Keeps the same runner from being struck again through this collider.
  if (collision.otherCollider) collision.otherCollider->setEnabled(false);
  if (AudioManager::statics(world()).instance) AudioManager::statics(world()).instance->playDieRunnerSound();
  if (auto* runner = collision.other->getComponent<Runner>()) runner->ExplodeBoss();
  isAttack = false;
  swingAge_ = 0.0f;
}

platform::Vec2 BossControl::barPosition(platform::Vec2 screenPoint, float canvasScale) {
  // Screen y grows downwards and canvas y upwards, hence the minus sign below. At scale 2, a point
  // at y 800 gives -400 and is kept, while y 300 gives -150 and is held at -250.
  const float scale = canvasScale > 0.0f ? canvasScale : 1.0f;
  // Never up among the level caption and progress bar, nor cut off by the top edge.
  return {screenPoint.x / scale, std::min(-screenPoint.y / scale, -kBarTopClear)};
}

// Staggers, falls back, then bursts: the object itself goes 2.5 s after the last strike.
void BossControl::PlayDefeat(float dt) {
  if (defeatAge_ < 0.0f) return;
  defeatAge_ += dt;
  const float t = defeatAge_;
  if (look) {
    // Sways back and forth, then topples over to its club's side, out from behind the panel.
    float tilt = 0.0f, roll = 0.0f;
    if (t < kStaggerSeconds) {
      const float u = t / kStaggerSeconds;
      // Two full sways whose size fades to nothing at u = 1, so the fall begins without a jump in
      // tilt.
      tilt = 14.0f * std::sin(platform::kTau * 2.0f * u) * (1.0f - u);
      roll = -8.0f * u;
    } else {
      // Picks up at the -8 degrees where the stagger ended and reaches -88; squaring u makes the
      // fall start slowly and speed up.
      const float u = std::min((t - kStaggerSeconds) / kFallSeconds, 1.0f);
      roll = -8.0f - 80.0f * u * u;
    }
    look->setLocalRotation(lookRest_ * glm::angleAxis(glm::radians(roll), platform::Vec3(0, 0, 1)) *
                           glm::angleAxis(glm::radians(tilt), platform::Vec3(1, 0, 0)));
    // Stays 0 until kBurstAt, so the figure keeps its full size until the burst and then vanishes
    // within kShrinkSeconds.
    const float shrink = std::clamp((t - kBurstAt) / kShrinkSeconds, 0.0f, 1.0f);
    look->setLocalScale(lookScale_ * (1.0f - shrink));
  }
  // burst_ lets the effects start once, on the first frame at or past kBurstAt. They do not depend
  // on `look`, so a boss without one still bursts.
  if (!burst_ && t >= kBurstAt) {
    burst_ = true;
    if (defeatBurst) defeatBurst->play();
    if (auto* sounds = AudioManager::statics(world()).instance) sounds->playBossDefeatSound();
    if (auto* camera = world().findComponent<SquadCamera>()) camera->Shake(kShakeSeconds, kShakeStrength);
    prefs::Vibrate(world(), 120);
  }
}

bool BossControl::BarShown() const {
  // The second half keeps the emptied bar up for its short time even if the fight flag is cleared
  // at death.
  return ConstanceGame::of(world()).IS_ARC_ARROUND || (defeatAge_ >= 0.0f && defeatAge_ < kBarAfterDeath);
}

void BossControl::PlaceBar() {
  if (!Current_HP_Img || !hpAnchor || !BarShown()) return;
  auto* renders = world().system<platform::RenderSystem>();
  // The parent of the fill image is what gets moved, and the fill goes along with it.
  platform::GameObject* back = Current_HP_Img->gameObject().parent();
  auto* rect = back ? back->getComponent<platform::RectTransform>() : nullptr;
  auto* canvas = platform::Canvas::of(Current_HP_Img->gameObject());
  if (!renders || !rect || !canvas) return;
  const auto onScreen = renders->worldToScreen(hpAnchor->position());
  // With no screen point for the anchor, the bar keeps its last position.
  if (!onScreen) return;
  // Anchored to the top-left corner, because barPosition measures from there.
  rect->anchorMin = rect->anchorMax = {0.0f, 1.0f};
  rect->anchoredPosition = barPosition(*onScreen, canvas->scaleFactor());
}

// Down fast, then up again within the rest that follows every strike.
void BossControl::Swing(float dt) {
  if (!weaponArm || swingAge_ < 0.0f) return;
  swingAge_ += dt;
  const float down = std::min(swingAge_ / swingSeconds, 1.0f);
  // The rise takes what is left of the rest, by default 1.2 - 0.18 = 1.02 s. The lower bound keeps
  // it above zero when the rest is shorter than the swing. With an 80 degree swing the arm is
  // fully down at 0.18 s and back to 40 degrees at 0.69 s.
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
    canvas->setEnabled(BarShown());
}

void BossControl::Trigger(const char* name) {
  if (animator) animator->setTrigger(name);
}

}  // namespace game
