/*
 * Moves Tarbelo between the first two points of listPointMove and pulses a tap prompt while a tap
 * is awaited. onUpdate reads the TriggerLockControl on the moving object: count and isStopMove
 * decide the prompt, while isStopMove alone halts the motion.
 */
#include "level/BonusFinishControl.h"

#include <cmath>

#include "level/TriggerLockControl.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"

namespace game {

PLATFORM_REGISTER_COMPONENT(BonusFinishControl) {
  t.field("listPointMove", &BonusFinishControl::listPointMove);
  t.field("Tarbelo", &BonusFinishControl::Tarbelo);
  t.field("isMoveRight", &BonusFinishControl::isMoveRight);
  t.field("speed", &BonusFinishControl::speed);
  t.field("tapPrompt", &BonusFinishControl::tapPrompt);
  t.field("promptPulse", &BonusFinishControl::promptPulse);
  t.field("promptRate", &BonusFinishControl::promptRate);
  t.check([](const BonusFinishControl& c) -> std::string {
    return c.listPointMove.size() < 2 ? "listPointMove needs its two end points" : "";
  });
}

void BonusFinishControl::onUpdate() {
  auto* lock = Tarbelo ? Tarbelo->getComponent<TriggerLockControl>() : nullptr;
  // Runs before the early returns so that the prompt is also hidden once the pointer is gone or
  // stopped.
  ShowPrompt(Tarbelo && (!lock || (lock->count == 0 && !lock->isStopMove)));
  if (!Tarbelo) return;
  if (lock && lock->isStopMove) return;
  const platform::Vec3 target = listPointMove[isMoveRight ? 1 : 0]->position();
  const platform::Vec3 from = Tarbelo->position();
  const platform::Vec3 offset = target - from;
  const float distance = glm::length(offset);
  // A remaining distance within speed lands on the point, which prevents overshoot and a division
  // by zero at distance 0; from 1.0 away at speed 0.3, the step leaves 0.7.
  Tarbelo->setPosition(distance <= speed ? target : from + offset * (speed / distance));
  if (glm::length(target - Tarbelo->position()) < 0.1f) isMoveRight = !isMoveRight;
}

}  // namespace game

namespace game {

void BonusFinishControl::ShowPrompt(bool waiting) {
  platform::GameObject* prompt = tapPrompt.get();
  if (!prompt) return;
  if (prompt->activeSelf() != waiting) prompt->setActive(waiting);
  if (!waiting) return;
  // A zero x marks the size as not yet captured; scaling from the stored size keeps the pulse from
  // compounding.
  if (promptScale_.x == 0.0f) promptScale_ = prompt->localScale();
  promptAge_ += world().time().deltaTime;
  // The sine is mapped to 0 to 1, so a promptPulse of 0.15 swings the scale between 1.0 and 1.15
  // times the stored size.
  const float beat = 0.5f + 0.5f * std::sin(promptAge_ * promptRate * 6.2831853f);
  prompt->setLocalScale(promptScale_ * (1.0f + promptPulse * beat));
}

}  // namespace game
