#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace platform {

enum class FillMethod { Horizontal, Vertical, Radial360 };

// A picture filling the element's rect (RectTransform on the same object). `sprite` is a key
// the renderer resolves: built-in procedural shapes ("rounded", "circle", "coin", "star",
// "gift", "arrow", "hand", "gear", "sound_on", "sound_off", "panel", the grid slots
// "slot_open" and "slot_locked", ...); an empty or unknown
// name draws a plain quad. The image shows its first fillAmount along fillMethod: horizontal
// from the left, vertical from the bottom, radial clockwise from the top.
class Image final : public Component {
 public:
  std::string sprite;
  Vec4 color{1.0f};
  float fillAmount = 1.0f;  // 0..1; scene data outside the range is an error
  FillMethod fillMethod = FillMethod::Horizontal;
  // Takes touches (blocks what lies below and routes them to its object).
  bool raycastTarget = true;
  // Keeps the sprite's aspect inside the rect instead of stretching it.
  bool preserveAspect = false;

  void setFillAmount(float amount);
};

}  // namespace platform
