/*
 * Keeps a button's pressed state from pointer events, derives its tint and scale from that state,
 * and sends out clicks. Pointer clicks and direct calls both go through click(), so they meet the
 * same interactable check. The end of the file registers the transition names, fields and click
 * method for scene data.
 */
#include "platform/ui/Button.h"

#include "platform/data/Reflect.h"
#include "platform/ui/Image.h"

namespace platform {

Image* Button::graphic() const { return targetGraphic ? targetGraphic.get() : gameObject().getComponent<Image>(); }

Vec4 Button::tint() const {
  if (transition != ButtonTransition::ColorTint) return Vec4(1.0f);
  // Tested before pressed_, so a button disabled while held down shows the disabled colour.
  if (!isInteractable()) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

float Button::displayScale() const { return transition == ButtonTransition::Scale && pressed_ ? pressedScale : 1.0f; }

void Button::click() {
  if (!isInteractable()) return;
  onClick.invoke();
  clicked.invoke();
}

// A press that lands while the button is not interactable leaves it unpressed, even if it becomes
// interactable before the release.
void Button::onPointerDown(const PointerEvent&) { pressed_ = isInteractable(); }
void Button::onPointerUp(const PointerEvent&) { pressed_ = false; }
void Button::onPointerClick(const PointerEvent&) { click(); }

[[maybe_unused]] static const bool kTransitionNames = registerEnum<ButtonTransition>({
    {"None", ButtonTransition::None},
    {"ColorTint", ButtonTransition::ColorTint},
    {"Scale", ButtonTransition::Scale},
});

PLATFORM_REGISTER_COMPONENT(Button) {
  t.field<bool>("interactable", &Button::interactable);
  t.field("onClick", &Button::onClick);
  t.field("transition", &Button::transition);
  t.field("targetGraphic", &Button::targetGraphic);
  t.field("normalColor", &Button::normalColor);
  t.field("pressedColor", &Button::pressedColor);
  t.field("disabledColor", &Button::disabledColor);
  t.field("pressedScale", &Button::pressedScale);
  t.method("click", &Button::click);
}

}  // namespace platform
