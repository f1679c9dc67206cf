#pragma once
#include "platform/core/Delegate.h"
#include "platform/core/GameObject.h"
#include "platform/data/Values.h"
#include "platform/ui/Selectable.h"

namespace platform {

class RectTransform;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value in [minValue, maxValue], shown by stretching fillRect's anchors to the normalized
// value along `direction`, and by moving handleRect's anchors to it. While interactable a press
// or drag on the slider sets the value from the pointer position across the slider's rect.
// setValue clamps (and rounds with wholeNumbers); a change invokes onValueChanged (scene
// bindings) and then `valueChanged` (code listeners, given the new value).
class Slider final : public Selectable {
 public:
  float minValue = 0.0f;
  float maxValue = 1.0f;
  float value = 0.0f;  // write through setValue; scene data outside the range is an error
  bool wholeNumbers = false;
  SliderDirection direction = SliderDirection::LeftToRight;
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  BindingList onValueChanged;

  Delegate<float> valueChanged;

  void setValue(float v);
  void setValueWithoutNotify(float v);
  float normalizedValue() const;
  void setNormalizedValue(float n);

  void onCreated() override { updateVisuals(); }
  void onPointerDown(const PointerEvent& e) override;
  void onDrag(const PointerEvent& e) override;

 private:
  float clampValue(float v) const;
  void updateVisuals();
  void setFromPointer(Vec2 screenPoint);
};

}  // namespace platform
