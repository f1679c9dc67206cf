#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/data/Values.h"

namespace platform {
class Collider;
}

namespace game {

class SquadFormation;

// Runs the squad root forward while the game runs, halts it at bosses, towers and the finish
// bonus area, steers it from the slide relative to the touch-down position, and reports the
// level progress.
class SquadController : public platform::Component {
 public:
  SquadController();
  static constexpr float kStopRadius = 0.8f;
  static constexpr float kSteerLerp = 0.3f;  // per drag frame, not scaled by frame time
  // The arrow keys' sideways speed (units per second), and the slide that counts as steering.
  static constexpr float kKeySteerSpeed = 9.0f;
  static constexpr float kSteerNoticed = 0.03f;

  SquadFormation* squadFormation = nullptr;
  float moveSpeed = 5.0f;
  float moveCoefficient = 5.0f;
  float platformWidth = 6.0f;
  platform::LayerMask BossLayer;
  platform::LayerMask TowerLayer;
  platform::Vec3 clickedPosition{0.0f};
  platform::Vec3 initialPosition{0.0f};
  // The player has steered (slid or pressed an arrow key) since the scene loaded.
  bool steered = false;

  void StoreClickedPosition();
  void GetSlideValue(platform::Vec2 slideInput);
  // The scene binding's form: the slide's x.
  void GetSlideValue(float slideX) { GetSlideValue(platform::Vec2(slideX, 0.0f)); }

  // Fraction of the way from the start z to the finish z.
  static float progressFraction(float startZ, float currentZ, float finishZ);
  // The steering clamp: lower bound tested first, so h < 0 gives -h or h.
  static float clampLowerFirst(float v, float lo, float hi);

  void onStart() override;
  void onUpdate() override;

 private:
  void moveForward();
  bool blockedBy(const platform::LayerMask& mask);
  void updateProgressBar();
  void steerByKeys();

  std::vector<platform::Collider*> hits_;
};

}  // namespace game
