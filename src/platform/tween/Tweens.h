#pragma once
#include <functional>

#include "platform/core/GameObject.h"
#include "platform/tween/TweenSystem.h"

namespace platform {

class RectTransform;

// Targets on a property of `owner` or of one of its components; their tweens stop silently
// once the owner is destroyed and are killed with killTweens(owner).
TweenTarget objectTarget(GameObject& owner, std::function<Vec3()> read, std::function<void(const Vec3&)> write);
TweenTarget worldPositionTarget(GameObject& object);
TweenTarget localScaleTarget(GameObject& object);
// A UI rect's anchored position, from where it is now.
TweenTarget anchoredPositionTarget(RectTransform& rect);

// Shorthands on the TweenSystem of the object's world, which must be installed.
Tween tweenPosition(GameObject& object, const Vec3& to, float duration);
Tween tweenScale(GameObject& object, const Vec3& to, float duration);
Tween tweenAnchoredPosition(RectTransform& rect, const Vec2& to, float duration);
void killTweens(const GameObject& object);

}  // namespace platform
