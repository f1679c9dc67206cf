#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/time/Routine.h"

namespace platform {
class RectTransform;
}

namespace Corvane {

// The level-complete screen's entrance: ribbon slides down, caption scales in, stars pop one by
// one, the next button grows last; every tween on the spring ease.
class UIAnimator : public platform::Component {
 public:
  void onStart() override;
  void onDestroyed() override;

  void StartLevelCompleteAnimation(int starsCount);

  static constexpr float kRibbonRise = 250.0f;
  static constexpr float kRibbonDuration = 0.5f;
  static constexpr float kCaptionDuration = 0.3f;
  static constexpr float kBumpDuration = 0.2f;

  platform::RectTransform* topRibbon = nullptr;
  platform::RectTransform* levelCompleteTextContainer = nullptr;
  platform::RectTransform* starsContainer = nullptr;
  platform::RectTransform* nextButton = nullptr;
  // Beside the design's fields: elements that grow in with the next button, last. The reward
  // box sits where a defeated boss bursts; coming in after the burst, it lets the defeat show.
  std::vector<platform::RectTransform*> lastElements;

 private:
  platform::Routine Entrance(int starsCount);
  void ScaleTo(platform::GameObject& object, float scale, float duration);
  void AnchorTo(platform::RectTransform& rect, platform::Vec2 position, float duration);
};

}  // namespace Corvane
