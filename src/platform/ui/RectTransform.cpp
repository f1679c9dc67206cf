/*
 * Works out where a UI element lies on the screen. placement() recurses up through the ancestors'
 * rects to a root canvas or the bare screen, then placeIn applies anchors, pivot and scale at each
 * level on the way back down. Nothing is cached, so rect, worldRect, pixelScale and screenToLocal
 * each repeat the walk and reflect the current fields.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>

#include <sstream>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/ui/Canvas.h"

namespace platform {

Rect Rect::intersect(const Rect& o) const {
  Rect r{glm::max(min, o.min), glm::min(max, o.max)};
  r.max = glm::max(r.max, r.min);
  return r;
}

RectTransform::Placement RectTransform::screenPlacement(Vec2 screen, float scale) {
  return Placement{Vec2(0.0f), Vec2(scale), Rect{Vec2(0.0f), screen / scale}};
}

// On one axis, a parent rect of 0..200 with anchors and pivot at 0.5, anchoredPosition 10 and
// sizeDelta 100 puts the pivot at 110 and the local rect at -50..50. Size is clamped at zero
// before the pivot splits it.
RectTransform::Placement RectTransform::placeIn(const Placement& parent) const {
  const Rect& p = parent.local;
  const Vec2 anchorLow = p.min + p.size() * anchorMin;
  const Vec2 anchorHigh = p.min + p.size() * anchorMax;
  const Vec2 size = glm::max(anchorHigh - anchorLow + sizeDelta, Vec2(0.0f));
  const Vec2 pivotPoint = anchorLow + (anchorHigh - anchorLow) * pivot + anchoredPosition;
  const Vec2 localScale(gameObject().localScale());
  return Placement{parent.origin + parent.scale * pivotPoint, parent.scale * localScale,
                   Rect{-size * pivot, size * (Vec2(1.0f) - pivot)}};
}

RectTransform::Placement RectTransform::placement() const {
  const GameObject& o = gameObject();
  // A root canvas takes the whole screen, so its own anchors, sizeDelta and local scale have no
  // effect.
  if (const Canvas* canvas = o.getComponent<Canvas>(); canvas && canvas->isRootCanvas()) {
    return screenPlacement(canvas->screenSize(), canvas->scaleFactor());
  }
  // Ancestors without a RectTransform are passed over, and their local scale is not applied.
  for (const GameObject* a = o.parent(); a; a = a->parent()) {
    if (const auto* parentRect = a->getComponent<RectTransform>())
      return placeIn(ignoreSafeArea ? parentRect->placement() : parentRect->childPlacement());
  }
  const Canvas* canvas = Canvas::of(o);
  Input& input = o.world().input();
  const Vec2 screen(float(input.screenWidth()), float(input.screenHeight()));
  return placeIn(screenPlacement(screen, canvas ? canvas->scaleFactor() : 1.0f));
}

RectTransform::Placement RectTransform::childPlacement() const {
  const Placement p = placement();
  return safeArea ? narrowToSafeArea(p, gameObject().world().input()) : p;
}

RectTransform::Placement RectTransform::narrowToSafeArea(Placement p, const Input& input) {
  const Vec4 inset = input.safeInsets();  // top, right, bottom, left
  if (inset == Vec4(0.0f)) return p;
  const Vec2 screen(float(input.screenWidth()), float(input.screenHeight()));
  // y grows upwards, so the bottom inset raises min and the top inset lowers max: 2000 pixels high
  // with top 100 and bottom 50 leaves 50..1900.
  const Rect safe{Vec2(inset.w, inset.z), screen - Vec2(inset.y, inset.x)};
  Rect local;
  for (int axis = 0; axis < 2; ++axis) {
    // A zero scale cannot be inverted, so the placement is returned whole.
    if (p.scale[axis] == 0.0f) return p;
    local.min[axis] = (safe.min[axis] - p.origin[axis]) / p.scale[axis];
    local.max[axis] = (safe.max[axis] - p.origin[axis]) / p.scale[axis];
  }
  p.local = p.local.intersect(local);
  return p;
}

Rect RectTransform::rect() const { return placement().local; }

Rect RectTransform::worldRect() const {
  const Placement p = placement();
  return Rect{p.origin + p.scale * p.local.min, p.origin + p.scale * p.local.max};
}

Vec2 RectTransform::pixelScale() const { return placement().scale; }

Vec2 RectTransform::screenToLocal(Vec2 screenPoint) const {
  const Placement p = placement();
  Vec2 local(0.0f);
  for (int axis = 0; axis < 2; ++axis) {
    // An axis scaled to zero reads 0 instead of dividing by zero.
    if (p.scale[axis] != 0.0f) local[axis] = (screenPoint[axis] - p.origin[axis]) / p.scale[axis];
  }
  return local;
}

void RectTransform::stretchToParent() {
  anchorMin = Vec2(0.0f);
  anchorMax = Vec2(1.0f);
  pivot = Vec2(0.5f);
  anchoredPosition = Vec2(0.0f);
  sizeDelta = Vec2(0.0f);
}

Vec2 RectTransform::screenCentre() const { return worldRect().center(); }

PLATFORM_REGISTER_COMPONENT(RectTransform) {
  t.field("anchorMin", &RectTransform::anchorMin);
  t.field("anchorMax", &RectTransform::anchorMax);
  t.field("pivot", &RectTransform::pivot);
  t.field("anchoredPosition", &RectTransform::anchoredPosition);
  t.field("sizeDelta", &RectTransform::sizeDelta);
  t.field("safeArea", &RectTransform::safeArea);
  t.field("ignoreSafeArea", &RectTransform::ignoreSafeArea);
  t.method("stretchToParent", &RectTransform::stretchToParent);
  t.method("screenCentre", &RectTransform::screenCentre);
  t.check([](const RectTransform& r) -> std::string {
    for (int axis = 0; axis < 2; ++axis) {
      const char* name = axis == 0 ? "x" : "y";
      if (r.anchorMin[axis] > r.anchorMax[axis])
        return std::string("anchorMin.") + name + " must not exceed anchorMax." + name;
      // With equal anchors sizeDelta is the size itself. With anchors apart a negative value is a
      // valid inset: -20 in a 200-wide anchor rect gives 180.
      if (r.anchorMin[axis] == r.anchorMax[axis] && r.sizeDelta[axis] < 0.0f) {
        std::ostringstream out;
        out << "sizeDelta." << name << " is " << r.sizeDelta[axis] << ": a size must not be negative";
        return out.str();
      }
    }
    return "";
  });
}

}  // namespace platform
