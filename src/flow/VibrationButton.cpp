/*
 * Flips the stored vibration choice and shows it as a fading image and an icon, reading the state
 * back from the store through IsOn at creation and before a switch, since no copy is kept here.
 */
#include "flow/VibrationButton.h"

#include "flow/ColorFade.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/ui/Image.h"
#include "run/PlayerPrefsManager.h"

namespace Corvane {

bool VibrationButton::IsOn() const { return game::prefs::GetVibrationState(world()) == 0; }

void VibrationButton::onCreated() { apply(IsOn()); }

void VibrationButton::SwitchVibrationState() {
  const bool on = !IsOn();
  // Stored before the buzz below, which asks the store first and would otherwise still find
  // vibration off.
  game::prefs::SetVibrationState(world(), on ? 0 : 1);
  if (on) game::prefs::Vibrate(world(), kTryMilliseconds);
  apply(on);
}

void VibrationButton::apply(bool on) {
  restartColorFade(*this, image, on ? offColor : onColor, on ? onColor : offColor, kFadeSeconds, fade_);
  showSwitchIcon(icon, on, iconOn, iconOff);
}

PLATFORM_REGISTER_COMPONENT(VibrationButton) {
  t.field("image", &VibrationButton::image);
  t.field("onColor", &VibrationButton::onColor);
  t.field("offColor", &VibrationButton::offColor);
  t.field("icon", &VibrationButton::icon);
  t.field("iconOn", &VibrationButton::iconOn);
  t.field("iconOff", &VibrationButton::iconOff);
  t.method("SwitchVibrationState", &VibrationButton::SwitchVibrationState);
}

}  // namespace Corvane
