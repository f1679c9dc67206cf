/*
 * Keeps the colliders of game objects mirrored in a CollisionWorld and turns its events into hook
 * calls on components. A collider enters through enable, which stores its own address as user
 * data, so results map back to it. Later changes arrive by two routes, moved objects reported by
 * the World and colliders queued in dirty_, and sync drains both. Steps and queries sync first, so
 * both work on current poses and fields.
 */
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/KinematicBody.h"

namespace platform {
namespace {

// Matches the three exact types only, so a class derived from one of them gives null. The
// component must not be null, as typeid reads the object.
Collider* asCollider(Component* c) {
  const std::type_info* type = &typeid(*c);
  const bool collider =
      type == &typeid(BoxCollider) || type == &typeid(SphereCollider) || type == &typeid(CapsuleCollider);
  return collider ? static_cast<Collider*>(c) : nullptr;
}

// The answer rests on the one body the lookup returns: if that is disabled, no other is searched
// for.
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
  // A side destroyed since the last step arrives as null. It gets no call, while the surviving
  // side is still told, with a null other.
  if (!self) return;
  GameObject& object = self->gameObject();
  if (!object.activeInHierarchy()) return;
  const Collision hit{other ? &other->gameObject() : nullptr, other, self};
  const auto& components = object.components();
  for (std::size_t i = 0; i < components.size(); ++i) {
    Component& c = *components[i];
    // An earlier hook in this loop may have destroyed this component.
    if (!c.destroyed()) call(c, type, hit);
  }
}

}  // namespace

PhysicsSystem::PhysicsSystem() {
  hits_.reserve(kTypicalHits * 4);
  dirty_.reserve(kTypicalHits * 4);
}

PhysicsSystem& PhysicsSystem::in(World& world) {
  if (PhysicsSystem* system = world.system<PhysicsSystem>()) return *system;
  return *world.addSystem<PhysicsSystem>();
}

void PhysicsSystem::fixedStep(World& world, float) {
  // Remembered so that later queries sync from this world, whichever one is current then.
  owner_ = &world;
  sync();
  world_.step();
  for (const CollisionEvent& event : world_.events()) deliver(event);
}

std::size_t PhysicsSystem::overlapSphere(const Vec3& center, float radius, std::uint32_t layerMask,
                                         std::vector<Collider*>& out, bool includeTriggers) {
  sync();
  world_.overlapSphere(center, radius, layerMask, hits_, includeTriggers);
  out.clear();
  for (ColliderId id : hits_) out.push_back(static_cast<Collider*>(world_.def(id).userData));
  return out.size();
}

namespace {
// Inside with room to spare, so that rounding in the distance tests cannot put a collider that
// touches the small sphere outside the area's.
bool sphereFitsInArea(const Vec3& center, float radius, const Vec3& areaCenter, float areaRadius) {
  // The slack grows with the coordinates, as float rounding does. For an area of radius 10 at the
  // origin it is 0.0011: a sphere of radius 2 fits at distance 7.9 (9.9011) but not at 8
  // (10.0011).
  const float slack = 1e-3f + 1e-5f * (glm::length(areaCenter) + areaRadius);
  return glm::distance(center, areaCenter) + radius + slack <= areaRadius;
}
}  // namespace

std::size_t PhysicsSystem::overlapSphere(QueryArea& area, const Vec3& areaCenter, float areaRadius,
                                         const Vec3& center, float radius, std::uint32_t layerMask,
                                         std::vector<Collider*>& out, bool includeTriggers) {
  // Must come before the change count is read, since pushing a pose or field can raise it.
  sync();
  // An unchanged count also means that no collider in area.hits was destroyed, so their ids can
  // still be looked up below.
  const bool current = area.radius >= 0.0f && area.layerMask == layerMask &&
                       area.includeTriggers == includeTriggers && area.changes == world_.changesOn(layerMask);
  if (!current || !sphereFitsInArea(center, radius, area.center, area.radius)) {
    // This leaves the stored area as it was, so later queries that fit it can still use it.
    if (!sphereFitsInArea(center, radius, areaCenter, areaRadius)) return overlapSphere(center, radius, layerMask, out, includeTriggers);
    world_.overlapSphere(areaCenter, areaRadius, layerMask, area.hits, includeTriggers);
    area.center = areaCenter;
    area.radius = areaRadius;
    area.layerMask = layerMask;
    area.includeTriggers = includeTriggers;
    area.changes = world_.changesOn(layerMask);
  }
  out.clear();
  for (ColliderId id : area.hits)
    if (world_.touchesSphere(id, center, radius)) out.push_back(static_cast<Collider*>(world_.def(id).userData));
  return out.size();
}

// The first call creates the entry. Later calls switch the same one back on, so the collider keeps
// its id and its place in creation order.
void PhysicsSystem::enable(Collider& collider) {
  collider.system_ = this;
  if (collider.id_.valid()) {
    world_.setEnabled(collider.id_, true);
  } else {
    const GameObject& object = collider.gameObject();
    ColliderDef def;
    def.shape = collider.shape();
    def.isTrigger = collider.isTrigger();
    def.layer = object.layer();
    def.hasBody = hasBody(object);
    def.userData = &collider;
    collider.id_ = world_.create(def, poseOf(object));
  }
  collider.inWorld_ = true;
  // Whatever changed while it was out of the world is pushed at the next sync.
  queue(collider);
  collider.gameObject().watchTransform(true);
}

void PhysicsSystem::disable(Collider& collider) {
  // Keeps the watchTransform calls paired when the collider is already out, as when destroy
  // follows disable.
  if (!collider.inWorld_) return;
  world_.setEnabled(collider.id_, false);
  collider.gameObject().watchTransform(false);
  collider.inWorld_ = false;
  if (collider.dirty_) {
    // Sync follows these pointers without checking them, so a collider leaving the world must
    // leave the queue too. Queue adds it once at most, so one flag is enough.
    std::erase(dirty_, &collider);
    collider.dirty_ = false;
  }
}

void PhysicsSystem::destroy(Collider& collider) {
  if (!collider.id_.valid()) return;
  // Needs the id still valid, so it runs before the entry is destroyed and the id cleared.
  disable(collider);
  world_.destroy(collider.id_);
  collider.id_ = {};
}

void PhysicsSystem::fieldsChanged(Collider& collider) {
  if (collider.inWorld_) queue(collider);
}

// Walks the whole subtree. Colliders out of the world are skipped here and have their body looked
// up after their next enable.
void PhysicsSystem::bodiesChanged(GameObject& bodyObject) {
  for (const auto& component : bodyObject.components()) {
    if (Collider* collider = asCollider(component.get())) fieldsChanged(*collider);
  }
  for (GameObject* child : bodyObject.children()) bodiesChanged(*child);
}

void PhysicsSystem::queue(Collider& collider) {
  if (collider.dirty_) return;
  collider.dirty_ = true;
  dirty_.push_back(&collider);
}

// Only what moved or changed: the moved objects the world collected, then the queued colliders.
void PhysicsSystem::sync() {
  World* world = owner();
  if (world) {
    // Re-parenting moves an object and may give it a body or take it away.
    const bool restructured = world->structureVersion() != structureVersion_;
    structureVersion_ = world->structureVersion();
    world->takeMovedObjects([this, restructured](GameObject& object) {
      for (const auto& component : object.components()) {
        Collider* collider = asCollider(component.get());
        if (collider && collider->inWorld_) sync(*collider, restructured);
      }
    });
  }
  for (std::size_t i = 0; i < dirty_.size(); ++i) {
    Collider& collider = *dirty_[i];
    collider.dirty_ = false;
    // Queued colliders always get the body lookup, because bodiesChanged comes through this queue.
    sync(collider, true);
  }
  dirty_.clear();
}

void PhysicsSystem::sync(Collider& collider, bool lookUpBody) {
  const GameObject& object = collider.gameObject();
  const ColliderId id = collider.id_;
  const ColliderDef& def = world_.def(id);
  // Set without comparing, as ColliderDef holds no pose. The fields below are written only when
  // they differ, which spares needless updates.
  world_.setPose(id, poseOf(object));
  if (lookUpBody) {
    const bool body = hasBody(object);
    if (body != def.hasBody) world_.setHasBody(id, body);
  }
  const ColliderShape shape = collider.shape();
  if (!(shape == def.shape)) world_.setShape(id, shape);
  if (collider.isTrigger() != def.isTrigger) world_.setTrigger(id, collider.isTrigger());
  if (object.layer() != def.layer) world_.setLayer(id, object.layer());
}

// Before the first fixed step the current world stands in. If there is none, sync still pushes the
// queued colliders.
World* PhysicsSystem::owner() { return owner_ ? owner_ : World::current(); }

void PhysicsSystem::deliver(const CollisionEvent& event) {
  auto* a = static_cast<Collider*>(event.userA);
  auto* b = static_cast<Collider*>(event.userB);
  // The older collider's object hears first, and each side sees itself as self.
  notify(a, b, event.type);
  notify(b, a, event.type);
}

}  // namespace platform
