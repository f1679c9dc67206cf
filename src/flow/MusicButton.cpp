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
  if (fade_) stopRoutine(fade_);
  fade_ = 0;
  // A routine cannot run on an inactive object; the colour is then set at once.
  if (!gameObject().activeInHierarchy()) {
    if (image) image->color = state ? onColor : offColor;
    return;
  }
  fade_ = startRoutine(
      fadeImageColor(world(), image, state ? offColor : onColor, state ? onColor : offColor, kFadeSeconds, &fade_));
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
