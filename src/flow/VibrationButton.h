#pragma once
#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace platform {
class Image;
}

namespace Corvane {

// The vibration on/off switch beside the sound and music switches: fades its image to the
// state's colour and keeps the choice in the store ("VIBRATION": 0 on, 1 off), which every buzz
// of the game asks first. Turning it on buzzes once, so the player feels what it does.
class VibrationButton : public platform::Component {
 public:
  static constexpr float kFadeSeconds = 0.3f;
  static constexpr int kTryMilliseconds = 60;

  platform::Image* image = nullptr;
  platform::Vec4 onColor{1.0f};
  platform::Vec4 offColor{0.5f, 0.5f, 0.5f, 1.0f};
  // The icon and its sprites for on and off (the off one struck through).
  platform::Image* icon = nullptr;
  std::string iconOn;
  std::string iconOff;

  void SwitchVibrationState();
  bool IsOn() const;

  void onCreated() override;

 private:
  void apply(bool on);
  uint64_t fade_ = 0;
};

}  // namespace Corvane
