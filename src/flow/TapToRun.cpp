/*
 * Turns a pointer press into the start of the run through UIManager, ignoring presses in other
 * game states or without a manager.
 */
#include "flow/TapToRun.h"

#include "platform/data/Reflect.h"
#include "run/UIManager.h"

namespace game {

void TapToRun::onPointerDown(const platform::PointerEvent&) {
  if (Corvane::UIManager::statics(world()).gameState != Corvane::UIManager::GameState::MENU) return;
  if (Corvane::UIManager::statics(world()).instance) Corvane::UIManager::statics(world()).instance->SetGame();
}

PLATFORM_REGISTER_COMPONENT(TapToRun) {}

}  // namespace game
