/*
 * Registers the label's alignment names and its fields for reflection, and checks the font size;
 * layout and drawing happen elsewhere.
 */
#include "platform/ui/Text.h"

#include "platform/data/Reflect.h"

namespace platform {

// Initialising this static is what performs the registration; its value is not read. The last
// three names are aliases for the middle row, so "Left" and "MiddleLeft" both give MiddleLeft.
[[maybe_unused]] static const bool kAlignmentNames = registerEnum<TextAlignment>({
    {"UpperLeft", TextAlignment::UpperLeft},
    {"UpperCenter", TextAlignment::UpperCenter},
    {"UpperRight", TextAlignment::UpperRight},
    {"MiddleLeft", TextAlignment::MiddleLeft},
    {"MiddleCenter", TextAlignment::MiddleCenter},
    {"MiddleRight", TextAlignment::MiddleRight},
    {"LowerLeft", TextAlignment::LowerLeft},
    {"LowerCenter", TextAlignment::LowerCenter},
    {"LowerRight", TextAlignment::LowerRight},
    {"Left", TextAlignment::MiddleLeft},
    {"Center", TextAlignment::MiddleCenter},
    {"Right", TextAlignment::MiddleRight},
});

PLATFORM_REGISTER_COMPONENT(Text) {
  t.field("text", &Text::text);
  t.field("fontSize", &Text::fontSize);
  t.field("color", &Text::color);
  t.field("alignment", &Text::alignment);
  t.field("bold", &Text::bold);
  t.field("wrap", &Text::wrap);
  t.field("shrinkToFit", &Text::shrinkToFit);
  t.field("outlineColor", &Text::outlineColor);
  t.field("shadowColor", &Text::shadowColor);
  t.field("shadowOffset", &Text::shadowOffset);
  t.field("raycastTarget", &Text::raycastTarget);
  // Written as "> 0" so that NaN is rejected along with zero and negative sizes.
  t.check([](const Text& text) -> std::string { return text.fontSize > 0.0f ? "" : "fontSize must be positive"; });
}

}  // namespace platform
