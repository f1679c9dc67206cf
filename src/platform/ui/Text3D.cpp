/*
 * Registers the world label's fields by name and adds a check on its two size factors.
 */
#include "platform/ui/Text3D.h"

#include "platform/data/Reflect.h"

namespace platform {

PLATFORM_REGISTER_COMPONENT(Text3D) {
  t.field("text", &Text3D::text);
  t.field("fontSize", &Text3D::fontSize);
  t.field("characterSize", &Text3D::characterSize);
  t.field("color", &Text3D::color);
  t.field("alignment", &Text3D::alignment);
  t.field("bold", &Text3D::bold);
  t.field("billboard", &Text3D::billboard);
  t.field("outlineColor", &Text3D::outlineColor);
  t.field("backgroundColor", &Text3D::backgroundColor);
  // Both factors multiply into lineHeight, so a zero in either would give a line of no height.
  t.check([](const Text3D& text) -> std::string {
    return text.fontSize > 0.0f && text.characterSize > 0.0f ? "" : "fontSize and characterSize must be positive";
  });
}

}  // namespace platform
