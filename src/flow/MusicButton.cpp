/*
 * Keeps the music switch's state in the world's statics and brings players, colour, icon and store
 * into line with it. Creation loads the stored choice and a press flips and saves it; both then go
 * through apply, which reads the state, so it must be set first.
 */
#include "flow/MusicButton.h"

#include "audio/Audio_Manager.h"
#include "flow/ColorFade.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/ui/Image.h"
#include "run/PlayerPrefsManager.h"

namespace Corvane {

bool MusicButton::IsMusicOn(platform::World& world) { return statics(world).state; }

void MusicButton::onCreated() {
  // The store holds the inverse of the flag: 0 becomes true here, and SwitchMusicState writes 0
  // for true.
  statics(world()).state = game::prefs::GetMusicState(world()) == 0;
  apply();
}

void MusicButton::SwitchMusicState() {
  bool& state = statics(world()).state;
  state = !state;
  game::prefs::SetMusicState(world(), state ? 0 : 1);
  apply();
}

void MusicButton::apply() {
  const bool state = statics(world()).state;
  for (game::Audio_Manager* player : world().findComponents<game::Audio_Manager>(true)) player->setMusicMute(!state);
  // The fade begins at the other state's colour, so it also plays when the button is created.
  restartColorFade(*this, image, state ? offColor : onColor, state ? onColor : offColor, kFadeSeconds, fade_);
  showSwitchIcon(icon, state, iconOn, iconOff);
}

PLATFORM_REGISTER_COMPONENT(MusicButton) {
  t.field("image", &MusicButton::image);
  t.field("onColor", &MusicButton::onColor);
  t.field("offColor", &MusicButton::offColor);
  t.field("icon", &MusicButton::icon);
  t.field("iconOn", &MusicButton::iconOn);
  t.field("iconOff", &MusicButton::iconOff);
  t.method("SwitchMusicState", &MusicButton::SwitchMusicState);
}

PLATFORM_RUN_FIELD(MusicButton, MusicButton::Statics, state);

}  // namespace Corvane
