#pragma once
#include "platform/core/Component.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"

namespace Corvane {

// Press feedback: the object shrinks while the pointer holds it and springs back on release.
class AnimatedElement : public platform::Component {
 public:
  static constexpr float kPressedScale = 0.9f;

  platform::Ease tweenType = platform::Ease::OutBack;
  float duration = 0.1f;

  void onPointerDown(const platform::PointerEvent&) override;
  void onPointerUp(const platform::PointerEvent&) override;

 private:
  void scaleTo(float scale);

  platform::Tween tween_;
};

}  // namespace Corvane
