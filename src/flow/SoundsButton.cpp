/*
 * Switches sound effects on and off and shows the state on the button. TurnSoundOn and
 * TurnSoundOff share one order: volumes first, then the state in the world's statics, then the
 * fade, which reads that state to choose colours and sprite. Creation takes the same path from the
 * stored value, while a press also saves the result.
 */
#include "flow/SoundsButton.h"

#include "audio/Audio_Manager.h"
#include "flow/ColorFade.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/ui/Image.h"
#include "run/PlayerPrefsManager.h"

namespace Corvane {

bool SoundsButton::IsSoundOn(platform::World& world) { return statics(world).state; }

void SoundsButton::onCreated() {
  // A stored 0 means on. Nothing is saved here, since the value has just come from the store.
  if (PlayerPrefsManager::GetSoundState(world()) == 0)
    TurnSoundOn();
  else
    TurnSoundOff();
}

void SoundsButton::TurnSoundOn() {
  SetSounds(1);
  statics(world()).state = true;
  restartFade();
}

void SoundsButton::TurnSoundOff() {
  SetSounds(0);
  statics(world()).state = false;
  restartFade();
}

void SoundsButton::SwitchSoundState() {
  if (statics(world()).state)
    TurnSoundOff();
  else
    TurnSoundOn();
  // Saved after the turn, because SaveState writes the state as it now stands: on gives 0, off
  // gives 1.
  SaveState();
}

void SoundsButton::SaveState() { PlayerPrefsManager::SetSoundState(world(), statics(world()).state ? 0 : 1); }

// Takes 0 or 1 and uses it both as the sources' volume and, compared with 0, as the players' mute
// flag. Children without an AudioSource are passed over, and sources deeper in the tree are not
// reached.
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
  const bool on = statics(world()).state;
  restartColorFade(*this, image, on ? offColor : onColor, on ? onColor : offColor, kFadeSeconds, fade_);
  showSwitchIcon(icon, on, soundOnSprite, soundOffSprite);
}

PLATFORM_REGISTER_COMPONENT(SoundsButton) {
  t.field("soundsParent", &SoundsButton::soundsParent);
  t.field("image", &SoundsButton::image);
  t.field("soundOnSprite", &SoundsButton::soundOnSprite);
  t.field("soundOffSprite", &SoundsButton::soundOffSprite);
  t.field("onColor", &SoundsButton::onColor);
  t.field("offColor", &SoundsButton::offColor);
  t.field("icon", &SoundsButton::icon);
  t.method("SwitchSoundState", &SoundsButton::SwitchSoundState);
}

PLATFORM_RUN_FIELD(SoundsButton, SoundsButton::Statics, state);

}  // namespace Corvane
