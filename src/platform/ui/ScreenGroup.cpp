/*
 * Combines the groups found on an object and its ancestors into one effect, walking from the
 * object upwards. Alphas multiply, so 0.5 under 0.8 gives 0.4, and a single false switches a flag
 * off for everything below it.
 */
#include "platform/ui/ScreenGroup.h"

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/data/Reflect.h"

namespace platform {

ScreenGroup::Effect ScreenGroup::effectOn(const GameObject& object) {
  Effect effect;
  for (const GameObject* o = &object; o; o = o->parent()) {
    bool stop = false;
    for (const auto& c : o->components()) {
      const auto* g = dynamic_cast<const ScreenGroup*>(c.get());
      if (!g || g->destroyed() || !g->enabled()) continue;
      effect.alpha *= g->alpha;
      effect.interactable = effect.interactable && g->interactable;
      effect.blocksRaycasts = effect.blocksRaycasts && g->blocksRaycasts;
      // Only noted here and acted on after the inner loop, so other groups on the same object
      // still count whatever their order.
      stop = stop || g->ignoreParentGroups;
    }
    if (stop) break;
  }
  return effect;
}

PLATFORM_REGISTER_COMPONENT(ScreenGroup) {
  t.field("alpha", &ScreenGroup::alpha);
  t.field("interactable", &ScreenGroup::interactable);
  t.field("blocksRaycasts", &ScreenGroup::blocksRaycasts);
  t.field("ignoreParentGroups", &ScreenGroup::ignoreParentGroups);
  t.check([](const ScreenGroup& g) -> std::string {
    return g.alpha < 0.0f || g.alpha > 1.0f ? "alpha must be within 0..1" : "";
  });
}

}  // namespace platform
