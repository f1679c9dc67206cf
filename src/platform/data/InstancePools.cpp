/*
 * Pooled copies sit in one flat member list, and both the per-template pools and the handle-slot
 * table refer to them by index. Filling appends members, taking marks a spare as out and shows it,
 * and retiring only records a due time. The update pass then hides the copies that are due and
 * makes them spare again. The free functions route through the world's pool system when it has
 * one.
 */
#include "platform/data/InstancePools.h"

#include <algorithm>

#include "platform/data/Content.h"
#include "platform/data/PrewarmPool.h"
#include "platform/data/Reflect.h"

namespace platform {

// Filling the same template again adds to its existing pool. If a copy cannot be made, the ones
// already made stay pooled.
void InstancePools::fill(World& world, const TemplateRef& ref, int count) {
  Content* content = Content::current();
  if (!content || ref.empty() || count <= 0) return;
  members_.reserve(members_.size() + size_t(count));
  Pool* pool = poolOf(ref.name);
  if (!pool) pool = &pools_.emplace_back(Pool{ref.name, {}});
  for (int i = 0; i < count; ++i) {
    GameObject* copy = content->instantiate(world, ref.name);
    if (!copy) return;  // the content layer has logged why
    copy->setActive(false);
    const ObjectHandle handle = copy->handle();
    // The table grows to reach the slot: with an empty table, slot 7 resizes it to 8 entries, and
    // 0 to 6 stay -1.
    if (handle.index() >= memberBySlot_.size()) memberBySlot_.resize(size_t(handle.index()) + 1, -1);
    memberBySlot_[handle.index()] = int32_t(members_.size());
    pool->members.push_back(members_.size());
    members_.push_back({copy, handle});
  }
}

// All three go together, since the pools and the slot table hold indexes into members_.
void InstancePools::sceneUnloading(World&) {
  members_.clear();
  pools_.clear();
  memberBySlot_.clear();
}

InstancePools::Pool* InstancePools::poolOf(const std::string& templateName) {
  for (Pool& p : pools_) {
    if (p.templateName == templateName) return &p;
  }
  return nullptr;
}

const InstancePools::Pool* InstancePools::poolOf(const std::string& templateName) const {
  return const_cast<InstancePools*>(this)->poolOf(templateName);
}

// The copy's slot says which member it is; the handle says it is still that copy.
InstancePools::Member* InstancePools::memberOf(const GameObject& instance) {
  const ObjectHandle handle = instance.handle();
  if (handle.index() >= memberBySlot_.size()) return nullptr;
  const int32_t index = memberBySlot_[handle.index()];
  // A slot can pass to another object once its copy is gone; comparing the whole handle keeps that
  // object from being taken for the member.
  if (index < 0 || !(members_[size_t(index)].handle == handle)) return nullptr;
  return &members_[size_t(index)];
}

const InstancePools::Member* InstancePools::memberOf(const GameObject& instance) const {
  return const_cast<InstancePools*>(this)->memberOf(instance);
}

GameObject* InstancePools::take(const TemplateRef& ref, const Vec3& position, const Quat& rotation) {
  if (Pool* pool = poolOf(ref.name)) {
    for (size_t index : pool->members) {
      Member& m = members_[index];
      if (m.out) continue;
      GameObject* copy = m.object.get();
      // A pooled copy may have been destroyed by other code; its entry stays in the list, so it is
      // passed over here.
      if (!copy || copy->destroying()) continue;
      m.out = true;
      m.retireAt = kNever;
      // Placed while still inactive, so the copy is never active at its previous position.
      copy->setPosition(position);
      copy->setRotation(rotation);
      copy->setActive(true);
      return copy;
    }
  }
  return instantiate(ref, position, rotation);
}

void InstancePools::retire(GameObject& instance, float delaySeconds) {
  Member* m = memberOf(instance);
  if (!m) {
    instance.world().destroy(&instance, delaySeconds);
    return;
  }
  // A spare is already hidden, so retiring it again changes nothing.
  if (!m->out) return;
  // The earliest request wins: a delay of 5 asked at time 10 gives 15, a delay of 1 at time 11
  // brings it to 12, and later requests cannot push it back. Negative delays count as zero.
  m->retireAt = std::min(m->retireAt, instance.world().time().time + double(std::max(delaySeconds, 0.0f)));
}

bool InstancePools::retiring(const GameObject& instance) const {
  if (instance.destroying()) return true;
  const Member* m = memberOf(instance);
  // Covers the gap between the due time and the update that hides the copy; after that update it
  // is a spare and this is false.
  return m && m->out && m->retireAt <= instance.world().time().time;
}

size_t InstancePools::spareCount(const TemplateRef& ref) const {
  const Pool* pool = poolOf(ref.name);
  if (!pool) return 0;
  return size_t(std::count_if(pool->members.begin(), pool->members.end(),
                              [&](size_t index) { return !members_[index].out && members_[index].object.get(); }));
}

void InstancePools::update(World& world, float) {
  const double now = world.time().time;
  for (Member& m : members_) {
    // Members never retired hold infinity, so they never come due. Even a zero delay waits for
    // this pass to hide the copy.
    if (!m.out || m.retireAt > now) continue;
    m.out = false;
    m.retireAt = kNever;
    if (GameObject* copy = m.object.get()) copy->setActive(false);
  }
}

namespace {
InstancePools* poolsOf(const World* world) { return world ? world->system<InstancePools>() : nullptr; }
}  // namespace

GameObject* takeFromPool(const TemplateRef& ref, const Vec3& position, const Quat& rotation) {
  InstancePools* pools = poolsOf(World::current());
  return pools ? pools->take(ref, position, rotation) : instantiate(ref, position, rotation);
}

void retire(GameObject& instance, float delaySeconds) {
  if (InstancePools* pools = poolsOf(&instance.world())) {
    pools->retire(instance, delaySeconds);
  } else {
    instance.world().destroy(&instance, delaySeconds);
  }
}

bool isRetiring(const GameObject& instance) {
  const InstancePools* pools = poolsOf(&instance.world());
  return pools ? pools->retiring(instance) : instance.destroying();
}

void PrewarmPool::onStart() {
  if (InstancePools* pools = world().system<InstancePools>()) pools->fill(world(), templateRef, count);
}

PLATFORM_REGISTER_COMPONENT(PrewarmPool) {
  t.field("template", &PrewarmPool::templateRef);
  t.field("count", &PrewarmPool::count);
  // A count of zero passes the check, and fill then makes nothing.
  t.check([](const PrewarmPool& p) -> std::string {
    if (p.templateRef.empty()) return "template must name a template";
    return p.count >= 0 ? "" : "count must not be negative";
  });
}

}  // namespace platform
