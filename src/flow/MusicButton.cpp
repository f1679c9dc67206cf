/*
 * Keeps one music choice for all buttons in a static flag: onCreated loads it, a press flips and
 * stores it, and both end in apply, which passes it to the players and the image.
 */
#include "flow/MusicButton.h"

#include "audio/AudioManager.h"
#include "flow/ColorFade.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/ui/Image.h"
#include "run/PlayerPrefsManager.h"

namespace Corvane {

bool MusicButton::state = true;

bool MusicButton::IsMusicOn() { return state; }

void MusicButton::onCreated() {
  // The stored value is inverted: 0 means on.
  state = game::prefs::GetMusicState() == 0;
  apply();
}

void MusicButton::SwitchMusicState() {
  state = !state;
  game::prefs::SetMusicState(state ? 0 : 1);
  apply();
}

void MusicButton::apply() {
  for (game::Audio_Manager* player : world().findComponents<game::Audio_Manager>(true)) player->setMusicMute(!state);
  // The fade starts from the other state's colour, so it also plays when the button is created.
  restartColorFade(*this, image, state ? offColor : onColor, state ? onColor : offColor, kFadeSeconds, fade_);
}

PLATFORM_REGISTER_COMPONENT(MusicButton) {
  t.field("image", &MusicButton::image);
  t.field("onColor", &MusicButton::onColor);
  t.field("offColor", &MusicButton::offColor);
  t.method("SwitchMusicState", &MusicButton::SwitchMusicState);
}

PLATFORM_STATIC_FIELD(MusicButton, state);
PLATFORM_STATIC_RESET([] { MusicButton::state = true; });

}  // namespace Corvane
