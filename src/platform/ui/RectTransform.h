#pragma once
#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace platform {

class Canvas;
class Input;

// An axis-aligned rectangle. Screen rects are in pixels with the origin at the bottom-left.
struct Rect {
  Vec2 min{0.0f};
  Vec2 max{0.0f};

  Vec2 size() const { return max - min; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  Vec2 center() const { return (min + max) * 0.5f; }
  // Edges included: a point on the border is inside.
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  Rect intersect(const Rect& o) const;
};

// Places a UI element inside its parent's rect. Lengths (anchoredPosition, sizeDelta) are in
// canvas units: reference pixels that the canvas scales to the screen.
//   anchor rect = parent rect * [anchorMin, anchorMax]
//   size        = anchor rect size + sizeDelta
//   pivot point = anchor rect at `pivot` + anchoredPosition
// The object's local scale (x, y) scales the element and its children around the pivot.
// The parent rect is the nearest ancestor's RectTransform; a Canvas without a Canvas
// ancestor fills the screen, and so does the parent of an element outside any canvas.
class RectTransform final : public Component {
 public:
  Vec2 anchorMin{0.5f};
  Vec2 anchorMax{0.5f};
  Vec2 pivot{0.5f};
  Vec2 anchoredPosition{0.0f};
  Vec2 sizeDelta{100.0f};
  // Lays the children out in the part of this rect that the screen's safe area covers (clear of
  // a notch and a home bar), while this element itself keeps its rect: a shade still fills
  // the screen, the bar at its top moves down.
  bool safeArea = false;
  // Laid out in the parent's whole rect even when the parent keeps its children in the safe
  // area: a full-screen tap area still takes a tap in the notch band.
  bool ignoreSafeArea = false;

  // The element's rect in its own units, relative to its pivot (min = -size * pivot).
  Rect rect() const;
  // The element's rect on the screen in pixels, every scale applied.
  Rect worldRect() const;
  bool containsScreenPoint(Vec2 screenPoint) const { return worldRect().contains(screenPoint); }
  // The middle of worldRect(): where automation taps a button.
  Vec2 screenCentre() const;
  // Pixels per own unit on each axis (canvas scale times the local scales up the tree).
  Vec2 pixelScale() const;
  // A screen point in this element's units, relative to its pivot.
  Vec2 screenToLocal(Vec2 screenPoint) const;

  // Fills the parent: anchors 0..1, no size delta, centred.
  void stretchToParent();

  // Maps own units (relative to the pivot) to screen pixels: pixel = origin + scale * local.
  struct Placement {
    Vec2 origin{0.0f};
    Vec2 scale{1.0f};
    Rect local;
  };
  Placement placement() const;
  // This element's placement inside its parent's placement.
  Placement placeIn(const Placement& parent) const;
  // `placement`, narrowed to the screen's safe area when children are laid out in it.
  Placement childPlacement() const;
  // A placement's rect cut to the screen's safe area.
  static Placement narrowToSafeArea(Placement p, const Input& input);
  // A full-screen placement: units are `scale` pixels, origin at the bottom-left.
  static Placement screenPlacement(Vec2 screen, float scale);
};

}  // namespace platform
