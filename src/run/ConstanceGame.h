#pragma once
#include "platform/core/World.h"

namespace game {

// The squad-wide animation every living runner applies to itself each frame.
enum class ANIMATION_PLAYER { IDLE = 0, RUN = 1, ATTACK = 2, WIN = 3 };

// The run state shared by the parts of a run without references to each other, one per world.
// The values outlive scene loads; the owners named in each comment re-establish them.
class ConstanceGame {
 public:
  static ConstanceGame& of(platform::World& world) { return world.state<ConstanceGame>(); }

  // Logical squad size shown on the counter; may exceed the bodies shown (set to 1 by the
  // player's formation on its first frame).
  int CURRENT_PLAYER = 0;
  // Cap on runner bodies in a squad; the pool holds three times as many. Never changes.
  int MAX_PLAYER = 50;
  // Held in a stop area: the finish bonus area or a tower's attack zone.
  bool IS_TRIGGER_BONUS = false;
  ANIMATION_PLAYER CURRENT_ANIM_PLAYER = ANIMATION_PLAYER::IDLE;
  // A finish bonus plane was picked; the bonus centre no longer holds the squad.
  bool IS_EXIT_BONUS = false;
  bool IS_TRIGGER_TOWER = false;
  // A fight around a boss or tower is under way; the steering anchor stays put.
  bool IS_ARC_ARROUND = false;
  // Level complete or game over already happened in this run.
  bool IS_END_GAME = false;

  void resetRunFlags();  // the four phase flags
};

}  // namespace game
