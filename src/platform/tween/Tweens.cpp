#include "platform/tween/Tweens.h"

#include <cassert>
#include <utility>

#include "platform/ui/RectTransform.h"

namespace platform {
namespace {

TweenSystem& tweensOf(const GameObject& object) {
  TweenSystem* system = object.world().system<TweenSystem>();
  assert(system && "the world has no TweenSystem installed");
  return *system;
}

}  // namespace

TweenTarget objectTarget(GameObject& owner, std::function<Vec3()> read, std::function<void(const Vec3&)> write) {
  const ObjectHandle handle = owner.handle();
  // The pointer is only read while the handle resolves; an object marked for destruction at the
  // end of this frame stops now.
  const GameObject* o = &owner;
  return TweenTarget{owner.id(), [o, handle] { return isAlive(handle) && !o->destroying(); }, std::move(read),
                     std::move(write)};
}

TweenTarget worldPositionTarget(GameObject& object) {
  GameObject* o = &object;
  return objectTarget(
      object, [o] { return o->position(); }, [o](const Vec3& v) { o->setPosition(v); });
}

TweenTarget localScaleTarget(GameObject& object) {
  GameObject* o = &object;
  return objectTarget(
      object, [o] { return o->localScale(); }, [o](const Vec3& v) { o->setLocalScale(v); });
}

// Captures a pointer only, so the callbacks fit inside std::function: starting one allocates nothing.
TweenTarget anchoredPositionTarget(RectTransform& rect) {
  RectTransform* r = &rect;
  return objectTarget(
      rect.gameObject(), [r] { return Vec3(r->anchoredPosition, 0.0f); },
      [r](const Vec3& v) { r->anchoredPosition = Vec2(v); });
}

Tween tweenPosition(GameObject& object, const Vec3& to, float duration) {
  return tweensOf(object).start(worldPositionTarget(object), to, duration);
}

Tween tweenScale(GameObject& object, const Vec3& to, float duration) {
  return tweensOf(object).start(localScaleTarget(object), to, duration);
}

Tween tweenAnchoredPosition(RectTransform& rect, const Vec2& to, float duration) {
  return tweensOf(rect.gameObject()).start(anchoredPositionTarget(rect), Vec3(to, 0.0f), duration);
}

void killTweens(const GameObject& object) { tweensOf(object).killAll(object.id()); }

}  // namespace platform
