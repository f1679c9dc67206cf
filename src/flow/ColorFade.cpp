#include "flow/ColorFade.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/ui/Image.h"

namespace Corvane {

platform::Routine fadeImageColor(const platform::World& world, platform::Image* image, platform::Vec4 from,
                                 platform::Vec4 to, float duration, uint64_t* running) {
  for (float t = 0.0f; t < duration + world.time().deltaTime; t += world.time().deltaTime) {
    if (image) image->color = glm::mix(from, to, std::min(t / duration, 1.0f));
    co_await platform::NextFrame{};
  }
  *running = 0;
}

}  // namespace Corvane
