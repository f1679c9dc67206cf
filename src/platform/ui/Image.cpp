/*
 * Makes the picture component's fields and clamping setter available by name; the setter forces
 * fillAmount into 0..1, whereas the registered check only reports a value outside it.
 */
#include "platform/ui/Image.h"

#include <algorithm>

#include "platform/data/Reflect.h"

namespace platform {

void Image::setFillAmount(float amount) { fillAmount = std::clamp(amount, 0.0f, 1.0f); }

[[maybe_unused]] static const bool kFillMethodNames = registerEnum<FillMethod>({
    {"Horizontal", FillMethod::Horizontal},
    {"Vertical", FillMethod::Vertical},
    {"Radial360", FillMethod::Radial360},
});

PLATFORM_REGISTER_COMPONENT(Image) {
  t.field("sprite", &Image::sprite);
  t.field("color", &Image::color);
  t.field("fillAmount", &Image::fillAmount);
  t.field("fillMethod", &Image::fillMethod);
  t.field("raycastTarget", &Image::raycastTarget);
  t.field("preserveAspect", &Image::preserveAspect);
  t.method("setFillAmount", &Image::setFillAmount);
  // Phrased as an in-range test so that NaN, which fails both comparisons, is reported too.
  t.check([](const Image& image) -> std::string {
    if (image.fillAmount >= 0.0f && image.fillAmount <= 1.0f) return "";
    return "fillAmount " + std::to_string(image.fillAmount) + " is outside 0..1";
  });
}

}  // namespace platform
