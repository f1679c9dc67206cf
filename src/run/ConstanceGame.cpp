/*
 * Defines the shared run state and registers each value by name with the platform. The starting
 * values are written twice, in the definitions and in the reset at the end, and have to be changed
 * together. resetRunFlags leaves the squad size, the animation and IS_END_GAME alone, so whoever
 * starts a new run has to set those separately.
 */
#include "run/ConstanceGame.h"

#include "platform/data/Reflect.h"

namespace game {

int ConstanceGame::CURRENT_PLAYER = 0;
int ConstanceGame::MAX_PLAYER = 50;
bool ConstanceGame::IS_TRIGGER_BONUS = false;
ANIMATION_PLAYER ConstanceGame::CURRENT_ANIM_PLAYER = ANIMATION_PLAYER::IDLE;
bool ConstanceGame::IS_EXIT_BONUS = false;
bool ConstanceGame::IS_TRIGGER_TOWER = false;
bool ConstanceGame::IS_ARC_ARROUND = false;
bool ConstanceGame::IS_END_GAME = false;

void ConstanceGame::resetRunFlags() {
  IS_TRIGGER_TOWER = false;
  IS_ARC_ARROUND = false;
  IS_TRIGGER_BONUS = false;
  IS_EXIT_BONUS = false;
}

// The constant exists only so that its initialiser runs the registration. A new ANIMATION_PLAYER
// value needs its own pair here to be known by name.
[[maybe_unused]] static const bool kAnimationNames =
    platform::registerEnum<ANIMATION_PLAYER>({{"IDLE", ANIMATION_PLAYER::IDLE},
                                              {"RUN", ANIMATION_PLAYER::RUN},
                                              {"ATTACK", ANIMATION_PLAYER::ATTACK},
                                              {"WIN", ANIMATION_PLAYER::WIN}});

PLATFORM_STATIC_FIELD(ConstanceGame, CURRENT_PLAYER);
PLATFORM_STATIC_FIELD(ConstanceGame, MAX_PLAYER);
PLATFORM_STATIC_FIELD(ConstanceGame, IS_TRIGGER_BONUS);
PLATFORM_STATIC_FIELD(ConstanceGame, CURRENT_ANIM_PLAYER);
PLATFORM_STATIC_FIELD(ConstanceGame, IS_EXIT_BONUS);
PLATFORM_STATIC_FIELD(ConstanceGame, IS_TRIGGER_TOWER);
PLATFORM_STATIC_FIELD(ConstanceGame, IS_ARC_ARROUND);
PLATFORM_STATIC_FIELD(ConstanceGame, IS_END_GAME);
PLATFORM_STATIC_RESET([] {
  ConstanceGame::CURRENT_PLAYER = 0;
  ConstanceGame::MAX_PLAYER = 50;
  ConstanceGame::CURRENT_ANIM_PLAYER = ANIMATION_PLAYER::IDLE;
  ConstanceGame::IS_END_GAME = false;
  ConstanceGame::resetRunFlags();
});

}  // namespace game
