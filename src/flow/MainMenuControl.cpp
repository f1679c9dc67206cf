/*
 * Offers the menu's two scene changes as methods callable by name; play opens the Loading scene
 * rather than the game scene itself.
 */
#include "flow/MainMenuControl.h"

#include "platform/core/World.h"
#include "platform/data/Reflect.h"

namespace game {

PLATFORM_REGISTER_COMPONENT(MainMenuControl) {
  t.method("PressPlay", &MainMenuControl::PressPlay);
  t.method("PressShop", &MainMenuControl::PressShop);
}

void MainMenuControl::PressPlay() { world().loadScene("Loading"); }

void MainMenuControl::PressShop() { world().loadScene("Shop"); }

}  // namespace game
