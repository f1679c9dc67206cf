/*
 * Works out how large a canvas draws, in which order, and whether an object under it shows. Nested
 * canvases pass the scale question up to their root canvas, and the order question too unless they
 * override sorting. Both climbs rely on isRootCanvas() to end them.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"

namespace platform {

float Canvas::scaleFor(Vec2 screen, Vec2 reference, float match) {
  // Sizes that are not positive have no usable ratio or logarithm, so the scale falls back to 1.
  if (reference.x <= 0.0f || reference.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f) return 1.0f;
  // Blending in log space keeps the scale symmetric: twice as wide and half as tall gives 1.
  const float logWidth = std::log2(screen.x / reference.x);
  const float logHeight = std::log2(screen.y / reference.y);
  // On a 1440 x 1280 screen with a 720 x 1280 reference, the logs are 1 and 0, so a match of 0.5
  // gives 2^0.5, about 1.41.
  return std::exp2(logWidth + (logHeight - logWidth) * match);
}

Vec2 Canvas::screenSize() const {
  Input& input = world().input();
  return Vec2(float(input.screenWidth()), float(input.screenHeight()));
}

bool Canvas::isRootCanvas() const {
  const GameObject* parent = gameObject().parent();
  // The search starts at the parent, since one from this object would find this canvas itself.
  return !parent || !Canvas::of(*parent);
}

float Canvas::scaleFactor() const {
  if (!isRootCanvas()) return Canvas::of(*gameObject().parent())->scaleFactor();
  if (expand) return scaleToFit(screenSize(), referenceResolution);
  return scaleFor(screenSize(), referenceResolution, matchWidthOrHeight);
}

float Canvas::scaleToFit(Vec2 screen, Vec2 reference) {
  if (reference.x <= 0.0f || reference.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f) return 1.0f;
  // The smaller ratio wins: 1080 x 2400 against 720 x 1280 gives min(1.5, 1.875) = 1.5, which
  // makes the canvas 720 x 1600 units.
  return std::min(screen.x / reference.x, screen.y / reference.y);
}

int Canvas::effectiveSortingOrder() const {
  if (isRootCanvas() || overrideSorting) return sortingOrder;
  return Canvas::of(*gameObject().parent())->effectiveSortingOrder();
}

Canvas* Canvas::of(const GameObject& object) { return object.getComponentInParent<Canvas>(); }

bool Canvas::shows(const GameObject& object) {
  if (!object.activeInHierarchy()) return false;
  // Goes all the way up, because a disabled outer canvas also hides what lies under an enabled
  // inner one. An active object with no canvas above it counts as shown.
  for (const GameObject* o = &object; o; o = o->parent()) {
    for (const auto& c : o->components()) {
      const auto* canvas = dynamic_cast<const Canvas*>(c.get());
      if (canvas && !canvas->destroyed() && !canvas->enabled()) return false;
    }
  }
  return true;
}

PLATFORM_REGISTER_COMPONENT(Canvas) {
  t.field("referenceResolution", &Canvas::referenceResolution);
  t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
  t.field("expand", &Canvas::expand);
  t.field("sortingOrder", &Canvas::sortingOrder);
  t.field("overrideSorting", &Canvas::overrideSorting);
  // An empty string accepts the canvas; other text is the error message.
  t.check([](const Canvas& c) -> std::string {
    if (c.referenceResolution.x <= 0.0f || c.referenceResolution.y <= 0.0f)
      return "referenceResolution must be positive";
    if (c.matchWidthOrHeight < 0.0f || c.matchWidthOrHeight > 1.0f) return "matchWidthOrHeight must be within 0..1";
    return "";
  });
}

}  // namespace platform
