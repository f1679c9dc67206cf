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

// The music on/off switch beside the sound switch: mutes the music of every named-sound player
// in the scene, fades its image to the state's colour and keeps the choice in the store
// ("MUSIC": 0 on, 1 off).
class MusicButton : public platform::Component {
 public:
  static constexpr float kFadeSeconds = 0.3f;

  // The design's class-level fields: one set per world, outliving scene loads.
  struct Statics {
    bool state = true;
  };
  static Statics& statics(platform::World& world) { return world.state<Statics>(); }
  platform::Image* image = nullptr;
  platform::Vec4 onColor{1.0f};
  platform::Vec4 offColor{0.5f, 0.5f, 0.5f, 1.0f};
  // The icon and its sprites for on and off (the off one struck through).
  platform::Image* icon = nullptr;
  std::string iconOn;
  std::string iconOff;

  void SwitchMusicState();
  static bool IsMusicOn(platform::World& world);

  void onCreated() override;

 private:
  void apply();
  uint64_t fade_ = 0;
};

}  // namespace Corvane
