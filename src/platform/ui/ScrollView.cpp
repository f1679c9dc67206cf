/*
 * Scrolls by rewriting the content's anchoredPosition, from drag events while the finger is down
 * and from the per-frame step once it is up. Both paths ask boundsOffset for the correction that
 * brings the content back inside the view, and both write through setContentPosition, which leaves
 * locked axes alone. During a drag the per-frame step only estimates velocity, so that a release
 * has a speed to coast with. Edges are compared in screen pixels, while positions and velocity are
 * in the units of the content's parent.
 */
#include "platform/ui/ScrollView.h"

#include <cmath>

#include "platform/data/Reflect.h"

namespace platform {

namespace {
constexpr float kStopSpeed = 1.0f;  // canvas units per second below which motion stops

// How far an overstretched drag shows: grows with the overstretch, never past the view size.
float rubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0.0f) return 0.0f;
  // The factor rises from 0 towards 1, so the result approaches viewSize without reaching it. With
  // a view of 200, an overstretch of 100 shows as about 43.
  return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize *
         (overStretching < 0.0f ? -1.0f : 1.0f);
}

// A critically damped spring from current toward target that settles in about smoothTime.
float springTowards(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(smoothTime, 1e-4f);
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  // A polynomial approximation of exp(-x); it stays between 0 and 1 for any positive step, so a
  // long frame does not make the spring blow up.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float next = target + (change + temp) * decay;
  // True when the step would pass the target; it then lands there and drops its speed instead of
  // swinging back.
  if ((target - current > 0.0f) == (next > target)) {
    next = target;
    velocity = 0.0f;
  }
  return next;
}
}  // namespace

RectTransform* ScrollView::viewRectTransform() const {
  if (RectTransform* v = viewport.get()) return v;
  return gameObject().getComponent<RectTransform>();
}

Rect ScrollView::viewRect() const {
  const RectTransform* v = viewRectTransform();
  return v ? v->worldRect() : Rect{};
}

// Converts pixels to anchoredPosition units. Those belong to the content's parent, so the
// content's own scale is divided out of pixelScale. The small floors avoid dividing by zero.
// Content must be set, which callers check first.
Vec2 ScrollView::unitsPerPixel() const {
  const RectTransform* c = content.get();
  const Vec2 own(c->gameObject().localScale());
  const Vec2 parentScale = c->pixelScale() / glm::max(glm::abs(own), Vec2(1e-6f));
  return Vec2(1.0f) / glm::max(glm::abs(parentScale), Vec2(1e-6f));
}

Vec2 ScrollView::boundsOffset(Vec2 delta) const {
  const Rect view = viewRect();
  const RectTransform* c = content.get();
  const Vec2 shift = delta / unitsPerPixel();
  Rect bounds = c->worldRect();
  bounds.min += shift;
  bounds.max += shift;
  Vec2 offset(0.0f);
  for (int axis = 0; axis < 2; ++axis) {
    if (!(axis == 0 ? horizontal : vertical) || movementType == MovementType::Unrestricted) continue;
    // Content smaller than the view rests at its pivot's side of the view.
    const float excess = view.size()[axis] - bounds.size()[axis];
    // Small content is treated as if it filled the view, with the spare room split by pivot. In a
    // view 0..300, content 200 tall with pivot 1 rests at 100..300, since its bounds then widen to
    // 0..300.
    if (excess > 0.0f) {
      bounds.min[axis] -= excess * c->pivot[axis];
      bounds.max[axis] += excess * (1.0f - c->pivot[axis]);
    }
    // The bounds are now at least as large as the view, so at most one edge can fall short.
    if (bounds.min[axis] > view.min[axis]) {
      offset[axis] = view.min[axis] - bounds.min[axis];
    } else if (bounds.max[axis] < view.max[axis]) {
      offset[axis] = view.max[axis] - bounds.max[axis];
    }
  }
  return offset * unitsPerPixel();
}

Vec2 ScrollView::normalizedPosition() const {
  const RectTransform* c = content.get();
  if (!c) return Vec2(0.0f);
  const Rect view = viewRect();
  const Rect bounds = c->worldRect();
  Vec2 n(0.0f);
  for (int axis = 0; axis < 2; ++axis) {
    const float range = bounds.size()[axis] - view.size()[axis];
    // For a view 0..100 and content -50..250 the range is 200 and the result 0.25.
    if (range > 0.0f) n[axis] = (view.min[axis] - bounds.min[axis]) / range;
  }
  return n;
}

void ScrollView::setNormalizedPosition(float n, int axis) {
  RectTransform* c = content.get();
  if (!c) return;
  const Rect view = viewRect();
  const Rect bounds = c->worldRect();
  const float range = bounds.size()[axis] - view.size()[axis];
  if (range <= 0.0f) return;
  const float shiftPixels = (view.min[axis] - n * range) - bounds.min[axis];
  c->anchoredPosition[axis] += shiftPixels * unitsPerPixel()[axis];
  // Keeps a jump made during a drag from being measured as finger speed.
  previousPosition_ = c->anchoredPosition;
}

void ScrollView::setContentPosition(Vec2 position) {
  RectTransform* c = content.get();
  if (!horizontal) position.x = c->anchoredPosition.x;
  if (!vertical) position.y = c->anchoredPosition.y;
  c->anchoredPosition = position;
}

void ScrollView::onBeginDrag(const PointerEvent& e) {
  if (!content) return;
  dragging_ = true;
  velocity = Vec2(0.0f);
  // From the press, so the content stays under the finger across the drag threshold.
  pointerStart_ = e.pressPosition;
  contentStart_ = content->anchoredPosition;
  previousPosition_ = contentStart_;
}

void ScrollView::onDrag(const PointerEvent& e) {
  if (!dragging_ || !content) return;
  // Computed from the drag's start rather than the last event, so corrections made at the bounds
  // do not build up.
  Vec2 position = contentStart_ + (e.position - pointerStart_) * unitsPerPixel();
  const Vec2 offset = boundsOffset(position - content->anchoredPosition);
  position += offset;
  if (movementType == MovementType::Elastic) {
    const Vec2 viewUnits = viewRect().size() * unitsPerPixel();
    // The offset has already pulled the content back to the bound; this lets a damped part of the
    // overstretch through again.
    for (int axis = 0; axis < 2; ++axis) position[axis] -= rubberDelta(offset[axis], viewUnits[axis]);
  }
  setContentPosition(position);
}

void ScrollView::onEndDrag(const PointerEvent&) { dragging_ = false; }

void ScrollView::onDisable() {
  dragging_ = false;
  velocity = Vec2(0.0f);
}

void ScrollView::lateUpdate(float dt) {
  RectTransform* c = content.get();
  // Also protects the division by dt below.
  if (!c || dt <= 0.0f) return;
  const Vec2 offset = boundsOffset(Vec2(0.0f));
  if (!dragging_ && (offset != Vec2(0.0f) || velocity != Vec2(0.0f))) {
    Vec2 position = c->anchoredPosition;
    for (int axis = 0; axis < 2; ++axis) {
      if (movementType == MovementType::Elastic && offset[axis] != 0.0f) {
        position[axis] = springTowards(position[axis], position[axis] + offset[axis], velocity[axis], elasticity, dt);
      } else if (inertia) {
        // Raising the rate to dt makes the decay independent of frame rate: at 0.135, 13.5% of the
        // speed is left after one second.
        velocity[axis] *= std::pow(decelerationRate, dt);
        position[axis] += velocity[axis] * dt;
      } else {
        velocity[axis] = 0.0f;
      }
      if (std::fabs(velocity[axis]) < kStopSpeed) velocity[axis] = 0.0f;
    }
    // Measured at the new position, so a coasting step that would cross a bound ends on it.
    if (movementType == MovementType::Clamped) position += boundsOffset(position - c->anchoredPosition);
    setContentPosition(position);
  }
  if (dragging_ && inertia) {
    const Vec2 dragVelocity = (c->anchoredPosition - previousPosition_) / dt;
    // Smooths out uneven drag events; frames of 0.1 s or longer take the newest speed outright. A
    // finger held still lets the velocity fade before release.
    velocity = glm::mix(velocity, dragVelocity, std::min(dt * 10.0f, 1.0f));
  }
  // Must come after the drag speed is measured, as it is the next frame's starting point.
  previousPosition_ = c->anchoredPosition;
}

[[maybe_unused]] static const bool kMovementNames = registerEnum<MovementType>({
    {"Unrestricted", MovementType::Unrestricted},
    {"Elastic", MovementType::Elastic},
    {"Clamped", MovementType::Clamped},
});

PLATFORM_REGISTER_COMPONENT(ScrollView) {
  t.field("content", &ScrollView::content);
  t.field("viewport", &ScrollView::viewport);
  t.field("horizontal", &ScrollView::horizontal);
  t.field("vertical", &ScrollView::vertical);
  t.field("movementType", &ScrollView::movementType);
  t.field("elasticity", &ScrollView::elasticity);
  t.field("inertia", &ScrollView::inertia);
  t.field("decelerationRate", &ScrollView::decelerationRate);
  t.field("velocity", &ScrollView::velocity);
  t.method("horizontalNormalizedPosition", &ScrollView::horizontalNormalizedPosition);
  t.method("verticalNormalizedPosition", &ScrollView::verticalNormalizedPosition);
  t.method("setHorizontalNormalizedPosition", &ScrollView::setHorizontalNormalizedPosition);
  t.method("setVerticalNormalizedPosition", &ScrollView::setVerticalNormalizedPosition);
  t.check([](const ScrollView& s) -> std::string {
    if (s.elasticity < 0.0f) return "elasticity must not be negative";
    if (s.decelerationRate < 0.0f || s.decelerationRate > 1.0f) return "decelerationRate must be within 0..1";
    return "";
  });
}

}  // namespace platform
