#pragma once
#include <cstdint>

#include "platform/core/Math.h"
#include "platform/time/Routine.h"

namespace platform {
class Image;
class World;
}  // namespace platform

namespace Corvane {

// Fades an image from one colour to another over `duration` seconds of frame time, one step a
// frame; clears `running` (the routine's id held by its owner) when done. A null image only
// waits.
platform::Routine fadeImageColor(const platform::World& world, platform::Image* image, platform::Vec4 from,
                                 platform::Vec4 to, float duration, uint64_t* running);

}  // namespace Corvane
