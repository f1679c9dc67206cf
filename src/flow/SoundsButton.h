#pragma once
#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/World.h"
#include "platform/math/Math.h"

namespace platform {
class Image;
}

namespace Corvane {

// The sound on/off switch: sets the volume of every audio source directly under
// soundsParent, fades its image to the state's colour and keeps the choice in the store.
class SoundsButton : public platform::Component {
 public:
  static constexpr float kFadeSeconds = 0.3f;

  platform::GameObject* soundsParent = nullptr;
  // The design's class-level fields: one set per world, outliving scene loads.
  struct Statics {
    bool state = true;
  };
  static Statics& statics(platform::World& world) { return world.state<Statics>(); }
  platform::Image* image = nullptr;
  std::string soundOnSprite;
  std::string soundOffSprite;
  // Beside the design's fields: the button's icon, which shows soundOnSprite or soundOffSprite.
  platform::Image* icon = nullptr;
  platform::Vec4 onColor{1.0f};
  platform::Vec4 offColor{0.5f, 0.5f, 0.5f, 1.0f};

  void SwitchSoundState();
  static bool IsSoundOn(platform::World& world);

  void onCreated() override;

 private:
  void TurnSoundOn();
  void TurnSoundOff();
  void SaveState();
  void SetSounds(int volume);
  // The colour fade routine.
  void restartFade();

  uint64_t fade_ = 0;
};

}  // namespace Corvane
