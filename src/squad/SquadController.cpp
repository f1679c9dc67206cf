/*
 * Moves the squad root frame by frame: forward in z at its own speed, and sideways in x from the
 * arrow keys or from slide values handed in by calls outside the update. Both ways of steering
 * write the same position and share one limit, half the platform less the squad's radius, so a
 * growing crowd has less room. A slide is measured from the position stored at touch-down, so that
 * store has to come before the slide values.
 */
#include "squad/SquadController.h"

#include <cmath>

#include "level/RoadManager.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/physics/PhysicsSystem.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "squad/SlideInput.h"
#include "squad/SquadFormation.h"

namespace game {

using Corvane::UIManager;
using platform::Vec3;

// Room for a query's usual hits from the start, so that no query of a frame grows it.
SquadController::SquadController() { hits_.reserve(platform::PhysicsSystem::kTypicalHits); }

// Road covered over whole road, not clamped: start 0, finish 100 and current 25 give (100 - 75) /
// 100 = 0.25, and a squad past the finish gives more than 1.
float SquadController::progressFraction(float startZ, float currentZ, float finishZ) {
  const float span = finishZ - startZ;
  if (span == 0.0f) return 1.0f;  // a level without road: the squad starts on the finish
  return (span - (finishZ - currentZ)) / span;
}

// The bounds may cross when the squad is wider than the platform: with lo = 1 and hi = -1, v = 0
// gives 1 and v = 2 gives -1. std::clamp has undefined behaviour for such bounds.
float SquadController::clampLowerFirst(float v, float lo, float hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

void SquadController::onStart() { initialPosition = gameObject().position(); }

// The state is asked again before each step, so a step that ends the game also stops the ones
// after it in the same frame.
void SquadController::onUpdate() {
  if (UIManager::IsGame(world())) moveForward();
  if (UIManager::IsGame(world())) updateProgressBar();
  if (UIManager::IsGame(world())) steerByKeys();
}

// The desktop's arrow keys, beside the slide: off where sliding is (the boss fight) and while a
// slide is under way, so the two never pull against each other.
void SquadController::steerByKeys() {
  const float axis = world().input().getAxisRaw();
  if (axis == 0.0f) return;
  auto* slide = gameObject().getComponent<Corvane::SlideInput>();
  if (!slide || !slide->isActiveAndEnabled() || slide->pressed) return;
  // A platform 6 wide and a squad of radius 1 leave the centre between -2 and 2.
  const float h = platformWidth * 0.5f - (squadFormation ? squadFormation->GetSquadRadius() : 0.0f);
  Vec3 p = gameObject().position();
  p.x = clampLowerFirst(p.x + axis * kKeySteerSpeed * world().time().deltaTime, -h, h);
  gameObject().setPosition(p);
  steered = true;
}

bool SquadController::blockedBy(const platform::LayerMask& mask) {
  return platform::PhysicsSystem::in(world()).overlapSphere(gameObject().position(), kStopRadius, mask, hits_) > 0;
}

// Outside the bonus stage only bosses block. Within it the tower flag decides: unset, the squad
// stands still; set, it runs on until a tower collider is within kStopRadius.
void SquadController::moveForward() {
  if (ConstanceGame::of(world()).IS_TRIGGER_BONUS) {
    if (!ConstanceGame::of(world()).IS_TRIGGER_TOWER) return;  // the finish bonus area holds the squad
    if (blockedBy(TowerLayer)) return;
  } else if (blockedBy(BossLayer)) {
    return;
  }
  Vec3 p = gameObject().position();
  p.z += moveSpeed * world().time().deltaTime;
  gameObject().setPosition(p);
}

void SquadController::updateProgressBar() {
  const float finishZ = Corvane::RoadManager::GetFinishPosition(world()).z;
  UIManager::statics(world()).updateProgressBarDelegate.invoke(
      progressFraction(initialPosition.z, gameObject().position().z, finishZ));
}

void SquadController::StoreClickedPosition() {
  if (ConstanceGame::of(world()).IS_ARC_ARROUND) return;
  clickedPosition = gameObject().position();
}

void SquadController::GetSlideValue(platform::Vec2 slideInput) {
  const float h = platformWidth * 0.5f - (squadFormation ? squadFormation->GetSquadRadius() : 0.0f);
  // The target is absolute, not a step: with a coefficient of 5, a slide of 0.2 aims one unit
  // right of the touch-down x, and each call closes 30% of what is left (0.3, then 0.51).
  const float target = clampLowerFirst(clickedPosition.x + moveCoefficient * slideInput.x, -h, h);
  if (std::fabs(slideInput.x) > kSteerNoticed) steered = true;
  Vec3 p = gameObject().position();
  p.x = glm::mix(p.x, target, kSteerLerp);
  gameObject().setPosition(p);
}

PLATFORM_REGISTER_COMPONENT(SquadController) {
  t.field("squadFormation", &SquadController::squadFormation);
  t.field("moveSpeed", &SquadController::moveSpeed);
  t.field("moveCoefficient", &SquadController::moveCoefficient);
  t.field("platformWidth", &SquadController::platformWidth);
  t.field("BossLayer", &SquadController::BossLayer);
  t.field("TowerLayer", &SquadController::TowerLayer);
  t.field("clickedPosition", &SquadController::clickedPosition);
  t.field("initialPosition", &SquadController::initialPosition);
  t.method("StoreClickedPosition", &SquadController::StoreClickedPosition);
  // The cast picks the float overload, since the bare name is ambiguous.
  t.method("GetSlideValue", static_cast<void (SquadController::*)(float)>(&SquadController::GetSlideValue));
  t.check([](const SquadController& c) -> std::string {
    if (!c.squadFormation) return "squadFormation must be set";
    return c.platformWidth > 0.0f ? "" : "platformWidth must be positive";
  });
}

}  // namespace game
