#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/ui/Text.h"

namespace platform {

// A text label placed in the 3D world at its object's transform (squad counter, gate
// labels). Glyphs are characterSize world units per fontSize step: a line is
// fontSize * characterSize / 10 world units tall. With billboard on it faces the camera,
// else it faces along the object's -forward (readable from a camera looking along +z).
class Text3D final : public Component {
 public:
  std::string text;
  float fontSize = 10.0f;
  float characterSize = 0.1f;
  Vec4 color{1.0f};
  TextAlignment alignment = TextAlignment::MiddleCenter;
  bool bold = false;
  bool billboard = false;
  Vec4 outlineColor{0.0f};
  // A rounded pill behind the text, sized to it; transparent draws none.
  Vec4 backgroundColor{0.0f};

  // Height of one line in world units, before the object's scale.
  float lineHeight() const { return fontSize * characterSize / 10.0f; }
};

}  // namespace platform
