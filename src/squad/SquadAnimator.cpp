/*
 * Listens to the UIManager's screen events for as long as the component exists and passes them on
 * to the Runner components on the direct children of runnersParent. The game event sets them
 * running; level complete, menu and game over set them idle.
 */
#include "squad/SquadAnimator.h"

#include "platform/core/GameObject.h"
#include "platform/data/Reflect.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "squad/Runner.h"

namespace game {

using Corvane::UIManager;

namespace {
template <class Fn>
void forEachRunner(platform::GameObject* parent, Fn fn) {
  // Without a parent the events do nothing, and children without a Runner are skipped.
  if (!parent) return;
  for (platform::GameObject* child : parent->children()) {
    if (auto* runner = child->getComponent<Runner>()) fn(*runner);
  }
}
// StopRunning is overloaded, so the casts choose the version that fits each event's signature.
constexpr auto kStop = static_cast<void (SquadAnimator::*)()>(&SquadAnimator::StopRunning);
constexpr auto kStopStars = static_cast<void (SquadAnimator::*)(int)>(&SquadAnimator::StopRunning);
}  // namespace

void SquadAnimator::onCreated() {
  UIManager::statics(world()).onGameSet.add(this, &SquadAnimator::StartRunning);
  UIManager::statics(world()).onLevelCompleteSet.add(this, kStopStars);
  UIManager::statics(world()).onMenuSet.add(this, kStop);
  UIManager::statics(world()).onGameoverSet.add(this, kStop);
  // Runners with an enabled collider read this value every frame, so a leftover RUN would undo
  // StopRunning() at once.
  ConstanceGame::of(world()).CURRENT_ANIM_PLAYER = ANIMATION_PLAYER::IDLE;
}

// Mirrors each add in onCreated(), so no later event calls a destroyed component.
void SquadAnimator::onDestroyed() {
  UIManager::statics(world()).onGameSet.remove(this, &SquadAnimator::StartRunning);
  UIManager::statics(world()).onLevelCompleteSet.remove(this, kStopStars);
  UIManager::statics(world()).onMenuSet.remove(this, kStop);
  UIManager::statics(world()).onGameoverSet.remove(this, kStop);
}

void SquadAnimator::StartRunning() {
  forEachRunner(runnersParent, [](Runner& r) { r.StartRunning(); });
}

void SquadAnimator::StopRunning() {
  forEachRunner(runnersParent, [](Runner& r) { r.StopRunning(); });
}

void SquadAnimator::StopRunning(int) { StopRunning(); }

PLATFORM_REGISTER_COMPONENT(SquadAnimator) {
  t.field("runnersParent", &SquadAnimator::runnersParent);
  t.method("StartRunning", &SquadAnimator::StartRunning);
  t.method("StopRunning", static_cast<void (SquadAnimator::*)()>(&SquadAnimator::StopRunning));
}

}  // namespace game
