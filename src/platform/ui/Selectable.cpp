/*
 * Recomputes a widget's readiness on each call, so no cached answer goes stale.
 */
#include "platform/ui/Selectable.h"

#include "platform/ui/ScreenGroup.h"

namespace platform {

bool Selectable::isInteractable() const {
  return interactable && isActiveAndEnabled() && ScreenGroup::effectOn(gameObject()).interactable;
}

}  // namespace platform
