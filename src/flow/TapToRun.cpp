/*
 * Turns a press into a SetGame call on the UIManager, but only while the shared gameState is MENU.
 */
#include "flow/TapToRun.h"

#include "platform/data/Reflect.h"
#include "run/UIManager.h"

namespace game {

void TapToRun::onPointerDown(const platform::PointerEvent&) {
  if (Corvane::UIManager::gameState != Corvane::UIManager::GameState::MENU) return;
  if (Corvane::UIManager::instance) Corvane::UIManager::instance->SetGame();
}

PLATFORM_REGISTER_COMPONENT(TapToRun) {}

}  // namespace game
