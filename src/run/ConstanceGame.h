#pragma once

namespace game {

// The squad-wide animation every living runner applies to itself each frame.
enum class ANIMATION_PLAYER { IDLE = 0, RUN = 1, ATTACK = 2, WIN = 3 };

// Process-wide run state shared by the parts of a run without references to each other.
// The values outlive scene loads; the owners named in each comment re-establish them.
class ConstanceGame {
 public:
  // Logical squad size shown on the counter; may exceed the bodies shown (set to 1 by the
  // player's formation on its first frame).
  static int CURRENT_PLAYER;
  // Cap on runner bodies in a squad; the pool holds three times as many. Never changes.
  static int MAX_PLAYER;
  // Held in a stop area: the finish bonus area or a tower's attack zone.
  static bool IS_TRIGGER_BONUS;
  static ANIMATION_PLAYER CURRENT_ANIM_PLAYER;
  // A finish bonus plane was picked; the bonus centre no longer holds the squad.
  static bool IS_EXIT_BONUS;
  static bool IS_TRIGGER_TOWER;
  // A fight around a boss or tower is under way; the steering anchor stays put.
  static bool IS_ARC_ARROUND;
  // Level complete or game over already happened in this run.
  static bool IS_END_GAME;

  static void resetRunFlags();  // the four phase flags
};

}  // namespace game
