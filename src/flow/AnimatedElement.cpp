/*
 * Answers pointer presses with a scale tween: both handlers go through scaleTo, which keeps a
 * single tween alive.
 */
#include "flow/AnimatedElement.h"

#include "platform/data/Reflect.h"
#include "platform/tween/Tweens.h"

namespace Corvane {

void AnimatedElement::scaleTo(float scale) {
  // The newer press or release wins over a tween still running.
  tween_.kill();
  // The targets are absolute scales, 0.9 while held and 1 after release, whatever scale the object
  // had before the press.
  tween_ = platform::tweenScale(gameObject(), platform::Vec3(scale), duration).setEase(tweenType);
}

void AnimatedElement::onPointerDown(const platform::PointerEvent&) { scaleTo(kPressedScale); }
void AnimatedElement::onPointerUp(const platform::PointerEvent&) { scaleTo(1.0f); }

PLATFORM_REGISTER_COMPONENT(AnimatedElement) {
  t.field("tweenType", &AnimatedElement::tweenType);
  t.field("duration", &AnimatedElement::duration);
  t.check([](const AnimatedElement& a) {
    return a.duration < 0.0f ? std::string("duration must not be negative") : std::string();
  });
}

}  // namespace Corvane
