#include "platform/physics/CollisionWorld.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <algorithm>
#include <btBulletCollisionCommon.h>

#include <cstdlib>

#include "platform/core/Log.h"
#include "platform/physics/Geometry.h"

namespace platform {
namespace {

constexpr float kMinBulletExtent = 1e-5f;
constexpr int kTreeOptimizePassesPerStep = 2;

void require(bool ok, const char* message) {
  if (ok) return;
  Log::error(message);
  std::abort();
}

btVector3 toBullet(const glm::vec3& v) { return {v.x, v.y, v.z}; }

std::unique_ptr<btConvexInternalShape> makeBulletShape(ShapeType type) {
  switch (type) {
    case ShapeType::Box: {
      auto box = std::make_unique<btBoxShape>(btVector3(1, 1, 1));
      box->setMargin(0);
      return box;
    }
    case ShapeType::Sphere: return std::make_unique<btSphereShape>(1.0f);
    case ShapeType::Capsule: return std::make_unique<btCapsuleShape>(1.0f, 2.0f);
  }
  return nullptr;
}

// Unit Bullet shapes scaled to the placed dimensions keep Bullet's own queries in agreement
// with ours.
btVector3 bulletScaling(const geometry::WorldShape& s) {
  glm::vec3 dims(s.radius);
  if (s.type == ShapeType::Box) dims = s.half;
  if (s.type == ShapeType::Capsule) dims.y = glm::length(s.p1 - s.p0) * 0.5f;
  return toBullet(glm::max(dims, glm::vec3(kMinBulletExtent)));
}

void requireValidShape(const ColliderShape& shape) {
  require(shape.radius >= 0.0f && shape.height >= 0.0f &&
              glm::all(glm::greaterThanEqual(shape.halfExtents, glm::vec3(0.0f))),
          "CollisionWorld: collider dimensions must not be negative");
}

void requireValidLayer(int layer) { require(layer >= 0 && layer < 32, "CollisionWorld: layer must be in 0..31"); }

struct Slot {
  ColliderDef def;
  Pose pose;
  geometry::WorldShape placed;
  geometry::Aabb box{};
  std::uint32_t serial = 0;  // 0 while the slot is free
  bool inWorld = false;
  bool dirty = false;
  std::unique_ptr<btConvexInternalShape> shape;
  std::unique_ptr<btCollisionObject> object;
};

struct Pair {
  std::uint64_t key;  // older serial in the high half: sorting gives creation order
  std::uint32_t a;
  std::uint32_t b;
  std::uint32_t serialA;
  std::uint32_t serialB;
  bool trigger;
};

}  // namespace

struct CollisionWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  // Pairs come from our own tree walks, so Bullet keeps none.
  btNullPairCache nullPairs;
  btDbvtBroadphase broadphase{&nullPairs};
  // Declared before world: the world still reads its objects while it is torn down.
  std::vector<Slot> slots;
  btCollisionWorld world{&dispatcher, &broadphase, &config};

  std::vector<std::uint32_t> freeSlots;
  std::vector<std::uint32_t> dirtySlots;
  std::vector<const btDbvtNode*> walkStack;
  std::vector<Pair> pairs;
  std::vector<Pair> nextPairs;
  std::vector<CollisionEvent> events;
  std::uint32_t layerCollides[32];
  std::uint32_t nextSerial = 1;

  Impl() {
    broadphase.m_deferedcollide = true;
    std::fill(std::begin(layerCollides), std::end(layerCollides), ~0u);
    walkStack.reserve(256);
  }

  Slot& slot(ColliderId id) {
    require(id.index < slots.size() && slots[id.index].serial == id.serial && id.valid(),
            "CollisionWorld: stale or invalid collider id");
    return slots[id.index];
  }

  void place(Slot& s) {
    s.placed = geometry::place(s.def.shape, s.pose);
    s.box = geometry::bounds(s.placed);
    btTransform transform;
    transform.setOrigin(toBullet(s.placed.center));
    const glm::quat& q = s.pose.rotation;
    transform.setRotation(btQuaternion(q.x, q.y, q.z, q.w));
    s.object->setWorldTransform(transform);
    s.shape->setLocalScaling(bulletScaling(s.placed));
  }

  void addToWorld(Slot& s) {
    place(s);
    world.addCollisionObject(s.object.get(), static_cast<int>(1u << s.def.layer), -1);
    s.inWorld = true;
  }

  void removeFromWorld(Slot& s) {
    world.removeCollisionObject(s.object.get());
    s.inWorld = false;
  }

  void markDirty(std::uint32_t index) {
    Slot& s = slots[index];
    if (s.dirty) return;
    s.dirty = true;
    dirtySlots.push_back(index);
  }

  // A moved collider is invisible to the tree until its box there is refreshed.
  void flush() {
    for (std::uint32_t index : dirtySlots) {
      Slot& s = slots[index];
      if (!s.dirty) continue;
      s.dirty = false;
      place(s);
      if (s.inWorld) {
        broadphase.setAabb(s.object->getBroadphaseHandle(), toBullet(s.box.min), toBullet(s.box.max), &dispatcher);
      }
    }
    dirtySlots.clear();
  }

  template <class Visit>
  void forEachCandidate(const geometry::Aabb& box, Visit&& visit) {
    const btDbvtVolume volume = btDbvtVolume::FromMM(toBullet(box.min), toBullet(box.max));
    for (const btDbvt& tree : broadphase.m_sets) {
      if (!tree.m_root) continue;
      walkStack.push_back(tree.m_root);
      while (!walkStack.empty()) {
        const btDbvtNode* node = walkStack.back();
        walkStack.pop_back();
        if (!Intersect(node->volume, volume)) continue;
        if (node->isinternal()) {
          walkStack.push_back(node->childs[0]);
          walkStack.push_back(node->childs[1]);
          continue;
        }
        const auto* proxy = static_cast<const btBroadphaseProxy*>(node->data);
        visit(static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex());
      }
    }
  }

  void collectPairsOf(std::uint32_t index) {
    const Slot& self = slots[index];
    forEachCandidate(self.box, [&](int otherIndex) {
      const auto o = static_cast<std::uint32_t>(otherIndex);
      const Slot& other = slots[o];
      if (o == index) return;
      if (other.def.hasBody && other.serial < self.serial) return;  // found from its side
      if (!(layerCollides[self.def.layer] >> other.def.layer & 1u)) return;
      if (!geometry::overlap(self.placed, other.placed)) return;
      const bool selfOlder = self.serial < other.serial;
      Pair p;
      p.a = selfOlder ? index : o;
      p.b = selfOlder ? o : index;
      p.serialA = slots[p.a].serial;
      p.serialB = slots[p.b].serial;
      p.key = (std::uint64_t{p.serialA} << 32) | p.serialB;
      p.trigger = self.def.isTrigger || other.def.isTrigger;
      nextPairs.push_back(p);
    });
  }

  void* userOf(std::uint32_t index, std::uint32_t serial) const {
    const Slot& s = slots[index];
    return s.serial == serial ? s.def.userData : nullptr;
  }

  void emit(CollisionEventType type, const Pair& p) {
    events.push_back({type, {p.a, p.serialA}, {p.b, p.serialB}, userOf(p.a, p.serialA), userOf(p.b, p.serialB)});
  }

  void ended(const Pair& p) { emit(p.trigger ? CollisionEventType::TriggerExit : CollisionEventType::ContactEnd, p); }

  void began(const Pair& p) {
    if (p.trigger) emit(CollisionEventType::TriggerEnter, p);
    stayed(p);
  }

  void stayed(const Pair& p) { emit(p.trigger ? CollisionEventType::TriggerStay : CollisionEventType::ContactStay, p); }

  void diffPairs() {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < pairs.size() || j < nextPairs.size()) {
      if (j == nextPairs.size() || (i < pairs.size() && pairs[i].key < nextPairs[j].key)) {
        ended(pairs[i++]);
      } else if (i == pairs.size() || nextPairs[j].key < pairs[i].key) {
        began(nextPairs[j++]);
      } else if (pairs[i].trigger != nextPairs[j].trigger) {
        ended(pairs[i++]);
        began(nextPairs[j++]);
      } else {
        ++i;
        stayed(nextPairs[j++]);
      }
    }
  }

  void step() {
    flush();
    broadphase.m_sets[0].optimizeIncremental(kTreeOptimizePassesPerStep);
    nextPairs.clear();
    for (std::uint32_t index = 0; index < slots.size(); ++index) {
      const Slot& s = slots[index];
      if (s.inWorld && s.def.hasBody) collectPairsOf(index);
    }
    std::sort(nextPairs.begin(), nextPairs.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
    events.clear();
    diffPairs();
    pairs.swap(nextPairs);
  }
};

CollisionWorld::CollisionWorld() : impl_(std::make_unique<Impl>()) {}
CollisionWorld::~CollisionWorld() = default;

ColliderId CollisionWorld::create(const ColliderDef& def, const Pose& pose) {
  requireValidShape(def.shape);
  requireValidLayer(def.layer);
  std::uint32_t index;
  if (impl_->freeSlots.empty()) {
    index = static_cast<std::uint32_t>(impl_->slots.size());
    impl_->slots.emplace_back();
  } else {
    index = impl_->freeSlots.back();
    impl_->freeSlots.pop_back();
  }
  Slot& s = impl_->slots[index];
  s.def = def;
  s.pose = pose;
  s.serial = impl_->nextSerial++;
  s.dirty = false;
  s.shape = makeBulletShape(def.shape.type);
  s.object = std::make_unique<btCollisionObject>();
  s.object->setCollisionShape(s.shape.get());
  s.object->setUserIndex(static_cast<int>(index));
  impl_->place(s);
  if (def.enabled) impl_->addToWorld(s);
  return {index, s.serial};
}

void CollisionWorld::destroy(ColliderId id) {
  Slot& s = impl_->slot(id);
  if (s.inWorld) impl_->removeFromWorld(s);
  s.object.reset();
  s.shape.reset();
  s.serial = 0;
  s.dirty = false;
  impl_->freeSlots.push_back(id.index);
}

bool CollisionWorld::contains(ColliderId id) const {
  return id.valid() && id.index < impl_->slots.size() && impl_->slots[id.index].serial == id.serial;
}

void CollisionWorld::setPose(ColliderId id, const Pose& pose) {
  impl_->slot(id).pose = pose;
  impl_->markDirty(id.index);
}

void CollisionWorld::setShape(ColliderId id, const ColliderShape& shape) {
  requireValidShape(shape);
  Slot& s = impl_->slot(id);
  const bool typeChanged = shape.type != s.def.shape.type;
  s.def.shape = shape;
  if (typeChanged) {
    const bool wasInWorld = s.inWorld;
    if (wasInWorld) impl_->removeFromWorld(s);
    s.shape = makeBulletShape(shape.type);
    s.object->setCollisionShape(s.shape.get());
    if (wasInWorld) impl_->addToWorld(s);
  }
  impl_->markDirty(id.index);
}

void CollisionWorld::setTrigger(ColliderId id, bool isTrigger) { impl_->slot(id).def.isTrigger = isTrigger; }

void CollisionWorld::setEnabled(ColliderId id, bool enabled) {
  Slot& s = impl_->slot(id);
  s.def.enabled = enabled;
  if (enabled && !s.inWorld) impl_->addToWorld(s);
  if (!enabled && s.inWorld) impl_->removeFromWorld(s);
}

// Bullet filters by group only when a proxy is made, so a new layer needs a new proxy.
void CollisionWorld::setLayer(ColliderId id, int layer) {
  requireValidLayer(layer);
  Slot& s = impl_->slot(id);
  if (s.def.layer == layer) return;
  s.def.layer = layer;
  if (!s.inWorld) return;
  impl_->removeFromWorld(s);
  impl_->addToWorld(s);
}

void CollisionWorld::setHasBody(ColliderId id, bool hasBody) { impl_->slot(id).def.hasBody = hasBody; }

void CollisionWorld::setUserData(ColliderId id, void* userData) { impl_->slot(id).def.userData = userData; }

const ColliderDef& CollisionWorld::def(ColliderId id) const { return impl_->slot(id).def; }

void CollisionWorld::setLayersCollide(int layerA, int layerB, bool collide) {
  requireValidLayer(layerA);
  requireValidLayer(layerB);
  auto set = [&](int row, int column) {
    if (collide) {
      impl_->layerCollides[row] |= 1u << column;
    } else {
      impl_->layerCollides[row] &= ~(1u << column);
    }
  };
  set(layerA, layerB);
  set(layerB, layerA);
}

bool CollisionWorld::layersCollide(int layerA, int layerB) const {
  requireValidLayer(layerA);
  requireValidLayer(layerB);
  return impl_->layerCollides[layerA] >> layerB & 1u;
}

std::size_t CollisionWorld::overlapSphere(const glm::vec3& center, float radius, std::uint32_t layerMask,
                                          std::vector<ColliderId>& out, bool includeTriggers) {
  out.clear();
  Impl& w = *impl_;
  w.flush();
  const geometry::Aabb box{center - glm::vec3(radius), center + glm::vec3(radius)};
  w.forEachCandidate(box, [&](int index) {
    const Slot& s = w.slots[static_cast<std::uint32_t>(index)];
    if (!(layerMask >> s.def.layer & 1u)) return;
    if (s.def.isTrigger && !includeTriggers) return;
    if (!geometry::overlapsSphere(s.placed, center, radius)) return;
    out.push_back({static_cast<std::uint32_t>(index), s.serial});
  });
  std::sort(out.begin(), out.end(), [](const ColliderId& x, const ColliderId& y) { return x.serial < y.serial; });
  return out.size();
}

void CollisionWorld::step() { impl_->step(); }

const std::vector<CollisionEvent>& CollisionWorld::events() const { return impl_->events; }

std::size_t CollisionWorld::pairCount() const { return impl_->pairs.size(); }

btCollisionWorld& CollisionWorld::bulletWorld() { return impl_->world; }

btCollisionObject& CollisionWorld::bulletObject(ColliderId id) { return *impl_->slot(id).object; }

}  // namespace platform
