/*
 * Runs a switch button's colour fade as a routine and picks the sprite for its icon. The caller
 * owns the routine id: restartColorFade stops the fade that id names, stores the new id there, and
 * the routine sets it back to 0 at its end, so the variable must outlive the fade.
 */
#include "flow/ColorFade.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/time/Routine.h"
#include "platform/ui/Image.h"

namespace Corvane {
namespace {

platform::Routine fade(const platform::World& world, platform::Image* image, platform::Vec4 from, platform::Vec4 to,
                       float duration, uint64_t* running) {
  // The bound includes one more frame so that the last step reaches or passes `duration`, where
  // min pins the mix to exactly `to`. With duration 0.3 and frames of 0.2, t runs 0, 0.2, 0.4, and
  // the last is drawn as 1.
  for (float t = 0.0f; t < duration + world.time().deltaTime; t += world.time().deltaTime) {
    if (image) image->color = glm::mix(from, to, std::min(t / duration, 1.0f));
    co_await platform::NextFrame{};
  }
  *running = 0;
}

}  // namespace

void restartColorFade(platform::Component& owner, platform::Image* image, platform::Vec4 from, platform::Vec4 to,
                      float duration, uint64_t& running) {
  // The old fade must stop first, or both would write the colour and the old one would clear the
  // new id when it ended.
  if (running) owner.stopRoutine(running);
  running = 0;
  if (!owner.gameObject().activeInHierarchy()) {
    if (image) image->color = to;
    return;
  }
  running = owner.startRoutine(fade(owner.world(), image, from, to, duration, &running));
}

}  // namespace Corvane

namespace Corvane {

void showSwitchIcon(platform::Image* icon, bool on, const std::string& onSprite, const std::string& offSprite) {
  const std::string& sprite = on ? onSprite : offSprite;
  if (icon && !sprite.empty()) icon->sprite = sprite;
}

}  // namespace Corvane
