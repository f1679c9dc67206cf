/*
 * Turns sound effects on or off and shows the choice on the button. Creation and presses both go
 * through TurnSoundOn or TurnSoundOff, which set the volumes, then the shared flag, then the fade.
 * Only a press saves, since creation has just read the stored value.
 */
#include "flow/SoundsButton.h"

#include "audio/AudioManager.h"
#include "flow/ColorFade.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/ui/Image.h"
#include "run/PlayerPrefsManager.h"

namespace Corvane {

// Shared by all sound buttons and true until one of them loads the stored choice.
bool SoundsButton::state = true;

bool SoundsButton::IsSoundOn() { return state; }

void SoundsButton::onCreated() {
  state = PlayerPrefsManager::GetSoundState() == 0;
  if (state)
    TurnSoundOn();
  else
    TurnSoundOff();
}

void SoundsButton::TurnSoundOn() {
  SetSounds(1);
  // Must change before restartFade, which picks its two colours from this flag.
  state = true;
  restartFade();
}

void SoundsButton::TurnSoundOff() {
  SetSounds(0);
  state = false;
  restartFade();
}

void SoundsButton::SwitchSoundState() {
  if (state)
    TurnSoundOff();
  else
    TurnSoundOn();
  SaveState();
}

// Stored inverted, 0 for on and 1 for off, to match the test in onCreated.
void SoundsButton::SaveState() { PlayerPrefsManager::SetSoundState(state ? 0 : 1); }

// Takes the volume as an argument because the callers change state only afterwards; 0 silences and
// 1 is full volume.
void SoundsButton::SetSounds(int volume) {
  if (!soundsParent) return;
  for (platform::GameObject* child : soundsParent->children()) {
    if (auto* source = child->getComponent<platform::AudioSource>()) source->setVolume(float(volume));
  }
  // The named-sound players' effects follow the same switch; their music has its own.
  for (game::Audio_Manager* player : world().findComponents<game::Audio_Manager>(true)) player->soundMute = volume == 0;
}

// Always from the full colour of the other state, even when a fade was cut short.
void SoundsButton::restartFade() {
  restartColorFade(*this, image, state ? offColor : onColor, state ? onColor : offColor, kFadeSeconds, fade_);
}

PLATFORM_REGISTER_COMPONENT(SoundsButton) {
  t.field("soundsParent", &SoundsButton::soundsParent);
  t.field("image", &SoundsButton::image);
  t.field("soundOnSprite", &SoundsButton::soundOnSprite);
  t.field("soundOffSprite", &SoundsButton::soundOffSprite);
  t.field("onColor", &SoundsButton::onColor);
  t.field("offColor", &SoundsButton::offColor);
  t.method("SwitchSoundState", &SoundsButton::SwitchSoundState);
}

PLATFORM_STATIC_FIELD(SoundsButton, state);
PLATFORM_STATIC_RESET([] { SoundsButton::state = true; });

}  // namespace Corvane
