/*
 * Keeps template copies for reuse: fill builds them inactive, take marks one as out and shows it,
 * retire gives it a due time, and update hides it once that time has come, which makes it spare
 * again. The free functions below find the pools through a world and fall back to plain
 * instantiate and destroy when it has none. A copy that take has to build because no spare was
 * left does not join the pool, so retiring it destroys it.
 */
#include "platform/data/InstancePools.h"

#include <algorithm>

#include "platform/data/Content.h"
#include "platform/data/Reflect.h"

namespace platform {

void InstancePools::fill(World& world, const TemplateRef& ref, int count) {
  Content* content = Content::current();
  if (!content || ref.empty() || count <= 0) return;
  members_.reserve(members_.size() + size_t(count));
  for (int i = 0; i < count; ++i) {
    GameObject* copy = content->instantiate(world, ref.name);
    if (!copy) return;  // the content layer has logged why
    copy->setActive(false);
    members_.push_back({copy, ref.name});
  }
}

InstancePools::Member* InstancePools::memberOf(const GameObject& instance) {
  for (Member& m : members_) {
    if (m.object.get() == &instance) return &m;
  }
  return nullptr;
}

const InstancePools::Member* InstancePools::memberOf(const GameObject& instance) const {
  return const_cast<InstancePools*>(this)->memberOf(instance);
}

GameObject* InstancePools::take(const TemplateRef& ref, const Vec3& position, const Quat& rotation) {
  for (Member& m : members_) {
    if (m.out || m.templateName != ref.name) continue;
    GameObject* copy = m.object.get();
    // An entry whose object is gone or being destroyed stays in the list until the scene unloads,
    // so it has to be passed over here.
    if (!copy || copy->destroying()) continue;
    m.out = true;
    m.retireAt = kNever;
    // Placed while still inactive, so the copy does not become active at the spot where it was
    // last hidden.
    copy->setPosition(position);
    copy->setRotation(rotation);
    copy->setActive(true);
    return copy;
  }
  return instantiate(ref, position, rotation);
}

void InstancePools::retire(GameObject& instance, float delaySeconds) {
  Member* m = memberOf(instance);
  if (!m) {
    instance.world().destroy(&instance, delaySeconds);
    return;
  }
  if (!m->out) return;
  // The earliest request wins. Retired at time 10 with delay 5 it is due at 15; a call at 11 with
  // delay 1 moves that to 12, and later calls cannot push it back. The first request replaces
  // kNever because infinity is larger than any finite time, and a negative delay counts as 0.
  m->retireAt = std::min(m->retireAt, instance.world().time().time + double(std::max(delaySeconds, 0.0f)));
}

bool InstancePools::retiring(const GameObject& instance) const {
  if (instance.destroying()) return true;
  const Member* m = memberOf(instance);
  // With no delay this is true straight after retire, although the copy stays active until the
  // next update hides it.
  return m && m->out && m->retireAt <= instance.world().time().time;
}

size_t InstancePools::spareCount(const TemplateRef& ref) const {
  return size_t(std::count_if(members_.begin(), members_.end(),
                              [&](const Member& m) { return !m.out && m.templateName == ref.name && m.object.get(); }));
}

void InstancePools::update(World& world, float) {
  const double now = world.time().time;
  for (Member& m : members_) {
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
  t.check([](const PrewarmPool& p) -> std::string {
    if (p.templateRef.empty()) return "template must name a template";
    return p.count >= 0 ? "" : "count must not be negative";
  });
}

}  // namespace platform
