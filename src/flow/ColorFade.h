#pragma once
#include <cstdint>
#include <string>

#include "platform/math/Math.h"

namespace platform {
class Component;
class Image;
}  // namespace platform

namespace Corvane {

// Fades `owner`'s image from one colour to another over `duration` seconds of frame time, one
// step a frame, in place of the fade `running` names (0: none); `running` holds the new one's
// id until it ends. A routine cannot run on an inactive object: the colour is then set at once.
void restartColorFade(platform::Component& owner, platform::Image* image, platform::Vec4 from, platform::Vec4 to,
                      float duration, uint64_t& running);

// A switch's icon in its state: an off icon is struck through, so off reads as more than a grey
// button. Nothing without an icon or with no sprite for the state.
void showSwitchIcon(platform::Image* icon, bool on, const std::string& onSprite, const std::string& offSprite);

}  // namespace Corvane
