#pragma once
#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace platform {

class GameObject;

// The root of a UI tree. Its component enabled flag is the canvas switch: a disabled canvas
// hides everything under it and takes no touches. A canvas without a Canvas ancestor fills the
// screen; its units are reference pixels scaled to the screen size, blending the width ratio
// and the height ratio (0 = match width, 1 = match height) in log space.
class Canvas final : public Component {
 public:
  Vec2 referenceResolution{720.0f, 1280.0f};
  float matchWidthOrHeight = 0.5f;
  // Scales so the whole reference rect fits the screen (matchWidthOrHeight is then unused):
  // on a longer phone or a wider tablet the canvas gains units on one axis, never loses any.
  bool expand = false;
  // Root canvases draw in ascending order (higher on top); ties keep hierarchy order. A nested
  // canvas uses its own order only with overrideSorting, else it draws with its parent.
  int sortingOrder = 0;
  bool overrideSorting = false;

  // Screen pixels per canvas unit for the current screen size (of the nearest root canvas).
  float scaleFactor() const;
  bool isRootCanvas() const;
  // The order this canvas's elements draw at.
  int effectiveSortingOrder() const;
  Vec2 screenSize() const;

  // The nearest Canvas on the object or its ancestors, or null.
  static Canvas* of(const GameObject& object);
  // True when the object is active and every Canvas on it and above is enabled.
  static bool shows(const GameObject& object);
  static float scaleFor(Vec2 screen, Vec2 reference, float match);
  static float scaleToFit(Vec2 screen, Vec2 reference);
};

}  // namespace platform
