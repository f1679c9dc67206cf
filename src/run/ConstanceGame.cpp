/*
 * Clears the phase flags of a run and registers the run state's fields and the animation names
 * with the reflection layer.
 */
#include "run/ConstanceGame.h"

#include "platform/data/Reflect.h"

namespace game {

// Leaves the squad size, the current animation and IS_END_GAME as they are; a caller starting a
// new run has to set those separately.
void ConstanceGame::resetRunFlags() {
  IS_TRIGGER_TOWER = false;
  IS_ARC_ARROUND = false;
  IS_TRIGGER_BONUS = false;
  IS_EXIT_BONUS = false;
}

// The initialiser does the work: it registers the names during static initialisation, and the bool
// is never read.
[[maybe_unused]] static const bool kAnimationNames =
    platform::registerEnum<ANIMATION_PLAYER>({{"IDLE", ANIMATION_PLAYER::IDLE},
                                              {"RUN", ANIMATION_PLAYER::RUN},
                                              {"ATTACK", ANIMATION_PLAYER::ATTACK},
                                              {"WIN", ANIMATION_PLAYER::WIN}});

PLATFORM_RUN_FIELD(ConstanceGame, ConstanceGame, CURRENT_PLAYER);
PLATFORM_RUN_FIELD(ConstanceGame, ConstanceGame, MAX_PLAYER);
PLATFORM_RUN_FIELD(ConstanceGame, ConstanceGame, IS_TRIGGER_BONUS);
PLATFORM_RUN_FIELD(ConstanceGame, ConstanceGame, CURRENT_ANIM_PLAYER);
PLATFORM_RUN_FIELD(ConstanceGame, ConstanceGame, IS_EXIT_BONUS);
PLATFORM_RUN_FIELD(ConstanceGame, ConstanceGame, IS_TRIGGER_TOWER);
PLATFORM_RUN_FIELD(ConstanceGame, ConstanceGame, IS_ARC_ARROUND);
PLATFORM_RUN_FIELD(ConstanceGame, ConstanceGame, IS_END_GAME);

}  // namespace game
