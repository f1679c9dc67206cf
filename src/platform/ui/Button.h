#pragma once
#include "platform/core/Delegate.h"
#include "platform/core/GameObject.h"
#include "platform/data/Values.h"
#include "platform/ui/Selectable.h"

namespace platform {

class Image;

enum class ButtonTransition { None, ColorTint, Scale };

// A click is a pointer down and a pointer up on the same button with no drag taken by a
// scroll view in between. A click while interactable invokes onClick (scene bindings, in
// order) and then `clicked` (listeners added in code).
// The renderer shows the state: multiply the target graphic's colour by tint() and scale the
// button's drawing around its pivot by displayScale().
class Button final : public Selectable {
 public:
  BindingList onClick;
  ButtonTransition transition = ButtonTransition::ColorTint;
  Ref<Image> targetGraphic;  // the image tinted; null means the Image on this object
  Vec4 normalColor{1.0f};
  Vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  Vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float pressedScale = 0.9f;

  Delegate<> clicked;

  // Held down by the pointer that pressed it.
  bool pressed() const { return pressed_; }
  Vec4 tint() const;
  // The image the tint applies to.
  Image* graphic() const;
  float displayScale() const;
  // What a click does; also callable from code and automation.
  void click();

  void onPointerDown(const PointerEvent&) override;
  void onPointerUp(const PointerEvent&) override;
  void onPointerClick(const PointerEvent&) override;
  void onDisable() override { pressed_ = false; }

 private:
  bool pressed_ = false;
};

}  // namespace platform
