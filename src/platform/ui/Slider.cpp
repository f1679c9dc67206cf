/*
 * Keeps a number within its limits and mirrors it in the anchors of a fill and a handle. Presses
 * and drags become a fraction of the slider's rect, then pass through setNormalizedValue to
 * setValue, which clamps, moves the visuals and notifies. Code that assigns value directly skips
 * the visuals and the listeners.
 */
#include "platform/ui/Slider.h"

#include <algorithm>

#include <cmath>

#include "platform/data/Reflect.h"
#include "platform/ui/RectTransform.h"

namespace platform {

namespace {
int axisOf(SliderDirection d) { return d == SliderDirection::LeftToRight || d == SliderDirection::RightToLeft ? 0 : 1; }
bool reversed(SliderDirection d) { return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom; }
}  // namespace

// Sorts the two limits first, since std::clamp needs low <= high. Rounding comes last: 2.6 in
// 0..10 becomes 3.
float Slider::clampValue(float v) const {
  v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
  return wholeNumbers ? std::round(v) : v;
}

void Slider::setValueWithoutNotify(float v) {
  value = clampValue(v);
  updateVisuals();
}

void Slider::setValue(float v) {
  const float before = value;
  setValueWithoutNotify(v);
  // Compares the stored result, not the argument, so dragging on past an end, or within one
  // whole-number step, notifies nobody.
  if (value == before) return;
  onValueChanged.invoke();
  valueChanged(value);
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero, so it counts as 0.
  if (maxValue == minValue) return 0.0f;
  return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float n) { setValue(minValue + (maxValue - minValue) * std::clamp(n, 0.0f, 1.0f)); }

void Slider::updateVisuals() {
  const int axis = axisOf(direction);
  const float n = normalizedValue();
  // With value 3 in 0..10 and a reversed direction, n is 0.3 and at is 0.7, so the fill spans
  // 0.7..1 and the handle sits at 0.7.
  const float at = reversed(direction) ? 1.0f - n : n;
  if (RectTransform* fill = fillRect.get()) {
    fill->anchorMin[axis] = reversed(direction) ? at : 0.0f;
    fill->anchorMax[axis] = reversed(direction) ? 1.0f : at;
  }
  if (RectTransform* handle = handleRect.get()) {
    handle->anchorMin[axis] = at;
    handle->anchorMax[axis] = at;
  }
}

void Slider::setFromPointer(Vec2 screenPoint) {
  const auto* area = gameObject().getComponent<RectTransform>();
  if (!area || !isInteractable()) return;
  const Rect r = area->worldRect();
  const int axis = axisOf(direction);
  if (r.size()[axis] <= 0.0f) return;
  // For RightToLeft over x 100..300, a press at 150 gives 0.25, flipped to 0.75. Positions beyond
  // the rect are clamped by setNormalizedValue.
  const float n = (screenPoint[axis] - r.min[axis]) / r.size()[axis];
  setNormalizedValue(reversed(direction) ? 1.0f - n : n);
}

void Slider::onPointerDown(const PointerEvent& e) { setFromPointer(e.position); }
void Slider::onDrag(const PointerEvent& e) { setFromPointer(e.position); }

[[maybe_unused]] static const bool kDirectionNames = registerEnum<SliderDirection>({
    {"LeftToRight", SliderDirection::LeftToRight},
    {"RightToLeft", SliderDirection::RightToLeft},
    {"BottomToTop", SliderDirection::BottomToTop},
    {"TopToBottom", SliderDirection::TopToBottom},
});

PLATFORM_REGISTER_COMPONENT(Slider) {
  t.field<bool>("interactable", &Slider::interactable);
  t.field("minValue", &Slider::minValue);
  t.field("maxValue", &Slider::maxValue);
  t.field("value", &Slider::value);
  t.field("wholeNumbers", &Slider::wholeNumbers);
  t.field("direction", &Slider::direction);
  t.field("fillRect", &Slider::fillRect);
  t.field("handleRect", &Slider::handleRect);
  t.field("onValueChanged", &Slider::onValueChanged);
  t.method("setValue", &Slider::setValue);
  t.method("normalizedValue", &Slider::normalizedValue);
  // Reports the first broken rule; an empty string means none was broken.
  t.check([](const Slider& s) -> std::string {
    if (s.minValue > s.maxValue) return "minValue must not exceed maxValue";
    if (s.value < s.minValue || s.value > s.maxValue)
      return "value " + std::to_string(s.value) + " is outside minValue..maxValue";
    return "";
  });
}

}  // namespace platform
