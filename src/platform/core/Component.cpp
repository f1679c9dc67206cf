/*
 * Connects a component to its owner's world: enabling, routines and delayed calls all go through
 * owner_ to the World, which does the scheduling. Hence these calls need an attached component;
 * setEnabled alone copes without an owner, storing the flag. The class numbers handed out here are
 * shared by all worlds.
 */
#include "platform/core/Component.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

#include <typeindex>
#include <unordered_map>

namespace platform {

World& Component::world() const { return owner_->world(); }

bool Component::isActiveAndEnabled() const { return enabled_ && !destroyed_ && owner_->activeInHierarchy(); }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // A loader sets the flag before the component is attached.
  if (!owner_) return;
  ++world().structureVersion_;
  // Under an inactive object only the flag changes.
  if (!owner_->activeInHierarchy() || destroyed_) return;
  if (enabled) {
    world().componentActivated(this);
  } else {
    world().componentDeactivated(this);
  }
}

uint32_t Component::assignKind() const {
  // Filled as classes first come up (at load), then only read.
  static std::unordered_map<std::type_index, uint32_t> kinds;
  // The size is read before insertion, so the first class gets 1 and 0 keeps meaning unassigned; a
  // known class keeps its number.
  const auto [it, fresh] = kinds.try_emplace(std::type_index(typeid(*this)), uint32_t(kinds.size() + 1));
  kind_ = it->second;
  return kind_;
}

const std::string& Component::typeName() const {
  static const std::string kNone;
  return type_ ? type_->name : kNone;
}

uint64_t Component::startRoutine(Routine routine) {
  // 0 tells the caller that nothing was started.
  if (!owner_->activeInHierarchy() || destroyed_) return 0;
  return world().routines().start(this, std::move(routine));
}

void Component::stopRoutine(uint64_t id) { world().routines().cancel(id); }
// The two flags select what is cancelled: routines here, delayed calls in cancelAllInvokes.
void Component::stopAllRoutines() { world().routines().cancelOwnedBy(this, true, false); }

uint64_t Component::invoke(std::function<void()> fn, float delaySeconds) {
  return world().routines().schedule(this, delaySeconds, std::move(fn));
}

void Component::cancelInvoke(uint64_t id) { world().routines().cancel(id); }
void Component::cancelAllInvokes() { world().routines().cancelOwnedBy(this, false, true); }

}  // namespace platform
