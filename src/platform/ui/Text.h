#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace platform {

// Where text sits in its rect. Data may also say "Left", "Center" and "Right" (middle row).
enum class TextAlignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};
// Column 0..2 (left, centre, right) and row 0..2 (upper, middle, lower).
inline int alignmentColumn(TextAlignment a) { return int(a) % 3; }
inline int alignmentRow(TextAlignment a) { return int(a) / 3; }

// A text label in the element's rect (RectTransform on the same object). The renderer wraps
// it at the rect width when wrap is on. An outline or shadow is drawn when its alpha is > 0.
class Text final : public Component {
 public:
  std::string text;
  float fontSize = 32.0f;  // canvas units
  Vec4 color{1.0f};
  TextAlignment alignment = TextAlignment::MiddleCenter;
  bool bold = false;
  bool wrap = true;
  // A line too long for the rect's width is drawn smaller until it fits (as numbers always are).
  bool shrinkToFit = false;
  Vec4 outlineColor{0.0f};
  Vec4 shadowColor{0.0f};
  Vec2 shadowOffset{2.0f, -2.0f};  // canvas units
  // Labels let touches through unless asked.
  bool raycastTarget = false;
};

}  // namespace platform
