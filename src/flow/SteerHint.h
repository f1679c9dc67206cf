#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"

namespace platform {
class RectTransform;
struct Rect;
}  // namespace platform

namespace game {

class Door;
class SquadController;

// "Slide to steer" on the first levels: a fingertip sliding left and right between two arrows,
// over the menu and the run, until the player steers once (a slide or an arrow key), which is
// remembered ("STEERED"). In the menu it stands mid-screen, between the first gates and the squad;
// in the run low down, where the menu's buttons were; and it hides in any frame in which a gate
// pair would be behind it.
class SteerHint : public platform::Component {
 public:
  platform::RectTransform* finger = nullptr;
  float travel = 130.0f;  // canvas units either side of the middle
  float period = 1.6f;    // seconds for one slide there and back
  int levels = 3;         // shown while the stored level is below this
  float menuY = 0.0f;     // from the middle of the screen in the menu
  float gameY = 230.0f;   // from the bottom in the run

  static constexpr const char* kSteeredKey = "STEERED";

  void onStart() override;
  void onUpdate() override;

  bool shown() const { return shown_; }

 private:
  bool gateBehind(const platform::Rect& hint) const;
  void show(bool on);
  SquadController* squad();

  bool done_ = false;
  bool shown_ = true;
  float age_ = 0.0f;
  std::vector<const Door*> doors_;
  bool doorsFound_ = false;
  // The squad's controller as of the world's structure version: found again only when the tree
  // changed, not searched for every frame.
  SquadController* squad_ = nullptr;
  uint64_t squadVersion_ = 0;
};

}  // namespace game
