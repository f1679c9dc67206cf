#include "platform/physics/PhysicsSystem.h"

namespace platform {
namespace {

Collider* asCollider(Component* c) {
  const std::type_info* type = &typeid(*c);
  const bool collider =
      type == &typeid(BoxCollider) || type == &typeid(SphereCollider) || type == &typeid(CapsuleCollider);
  return collider ? static_cast<Collider*>(c) : nullptr;
}

bool hasBody(const GameObject& object) {
  const KinematicBody* body = object.getComponentInParent<KinematicBody>();
  return body && body->enabled();
}

Pose poseOf(const GameObject& object) { return {object.position(), object.rotation(), object.lossyScale()}; }

void call(Component& c, CollisionEventType type, const Collision& hit) {
  switch (type) {
    case CollisionEventType::ContactStay: c.onContactStay(hit); break;
    case CollisionEventType::ContactEnd: c.onContactEnd(hit); break;
    case CollisionEventType::TriggerEnter: c.onTriggerEnter(hit); break;
    case CollisionEventType::TriggerStay: c.onTriggerStay(hit); break;
    case CollisionEventType::TriggerExit: c.onTriggerExit(hit); break;
  }
}

// By index: a hook may add components to its object.
void notify(Collider* self, Collider* other, CollisionEventType type) {
  if (!self) return;
  GameObject& object = self->gameObject();
  if (!object.activeInHierarchy()) return;
  const Collision hit{other ? &other->gameObject() : nullptr, other, self};
  const auto& components = object.components();
  for (std::size_t i = 0; i < components.size(); ++i) {
    Component& c = *components[i];
    if (!c.destroyed()) call(c, type, hit);
  }
}

}  // namespace

PhysicsSystem& PhysicsSystem::in(World& world) {
  if (PhysicsSystem* system = world.system<PhysicsSystem>()) return *system;
  return *world.addSystem<PhysicsSystem>();
}

void PhysicsSystem::fixedStep(World& world, float) {
  owner_ = &world;
  sync();
  // Queries later in this frame need only what moved since.
  fullSyncFrame_ = world.time().frameCount;
  world_.step();
  for (const CollisionEvent& event : world_.events()) deliver(event);
}

std::size_t PhysicsSystem::overlapSphere(const Vec3& center, float radius, std::uint32_t layerMask,
                                         std::vector<Collider*>& out, bool includeTriggers) {
  syncForQuery();
  world_.overlapSphere(center, radius, layerMask, hits_, includeTriggers);
  out.clear();
  for (ColliderId id : hits_) out.push_back(static_cast<Collider*>(world_.def(id).userData));
  return out.size();
}

void PhysicsSystem::enable(Collider& collider) {
  collider.system_ = this;
  if (collider.id_.valid()) {
    world_.setEnabled(collider.id_, true);
  } else {
    const GameObject& object = collider.gameObject();
    ColliderDef def;
    def.shape = collider.shape();
    def.isTrigger = collider.isTrigger;
    def.layer = object.layer();
    def.hasBody = hasBody(object);
    def.userData = &collider;
    collider.id_ = world_.create(def, poseOf(object));
  }
  collider.trackedIndex_ = tracked_.size();
  tracked_.push_back({&collider, 0, 0});  // zero versions: the next sync pushes everything
  collider.gameObject().watchTransform(true);
  fullSyncFrame_ = ~std::uint64_t(0);
}

void PhysicsSystem::disable(Collider& collider) {
  const std::size_t index = collider.trackedIndex_;
  if (index >= tracked_.size() || tracked_[index].collider != &collider) return;
  world_.setEnabled(collider.id_, false);
  collider.gameObject().watchTransform(false);
  tracked_[index] = tracked_.back();
  tracked_[index].collider->trackedIndex_ = index;
  tracked_.pop_back();
}

void PhysicsSystem::destroy(Collider& collider) {
  if (!collider.id_.valid()) return;
  disable(collider);
  world_.destroy(collider.id_);
  collider.id_ = {};
}

void PhysicsSystem::sync() {
  if (World* world = owner()) world->takeMovedObjects([](GameObject&) {});
  for (Tracked& tracked : tracked_) sync(tracked);
}

World* PhysicsSystem::owner() { return owner_ ? owner_ : World::current(); }

// Field changes are picked up by every step and by the first query of a frame without one; later
// queries visit only the colliders whose objects moved, which keeps per-runner queries cheap.
void PhysicsSystem::syncForQuery() {
  World* world = owner();
  const std::uint64_t frame = world ? world->time().frameCount : 0;
  if (!world || frame != fullSyncFrame_) {
    sync();
    fullSyncFrame_ = frame;
    return;
  }
  world->takeMovedObjects([this](GameObject& object) {
    for (const auto& component : object.components()) {
      auto* collider = asCollider(component.get());
      if (!collider) continue;
      const std::size_t index = collider->trackedIndex_;
      if (index < tracked_.size() && tracked_[index].collider == collider) sync(tracked_[index]);
    }
  });
}

void PhysicsSystem::sync(Tracked& tracked) {
  Collider& collider = *tracked.collider;
  const GameObject& object = collider.gameObject();
  const ColliderId id = collider.id_;
  const ColliderDef& def = world_.def(id);
  const std::uint64_t version = object.transformVersion();
  const bool moved = version != tracked.transformVersion;
  if (moved) {
    world_.setPose(id, poseOf(object));
    tracked.transformVersion = version;
  }
  // Re-parenting moves an object, so a body gained or lost that way is caught here too.
  if (moved || tracked.bodiesVersion != bodiesVersion_) {
    const bool body = hasBody(object);
    if (body != def.hasBody) world_.setHasBody(id, body);
    tracked.bodiesVersion = bodiesVersion_;
  }
  const ColliderShape shape = collider.shape();
  if (!(shape == def.shape)) world_.setShape(id, shape);
  if (collider.isTrigger != def.isTrigger) world_.setTrigger(id, collider.isTrigger);
  if (object.layer() != def.layer) world_.setLayer(id, object.layer());
}

void PhysicsSystem::deliver(const CollisionEvent& event) {
  auto* a = static_cast<Collider*>(event.userA);
  auto* b = static_cast<Collider*>(event.userB);
  notify(a, b, event.type);
  notify(b, a, event.type);
}

}  // namespace platform
