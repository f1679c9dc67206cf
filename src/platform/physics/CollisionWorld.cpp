/*
 * Finds which colliders touch and turns the difference between two steps into enter, stay and end
 * events. Colliders live in reusable slots, and the enabled ones have a leaf in a bounding volume
 * tree: one tree per layer for those with a body, one shared tree for the rest. Setters mostly
 * just mark a slot dirty; step() and the sphere queries flush such slots before they read the
 * trees. step() then collects the touching pairs, sorts them by key and compares them with the
 * previous list. Bullet supplies the trees, while its own collision world is only a mirror, filled
 * when bulletWorld() or bulletObject() is called.
 */
#include "platform/physics/CollisionWorld.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <algorithm>
#include <btBulletCollisionCommon.h>

#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>

#include "platform/core/BlockPool.h"
#include "platform/core/Log.h"
#include "platform/physics/Geometry.h"

namespace platform {
namespace {

// Tree nodes come and go as colliders switch on and off during a level; from the pool, the ones
// freed serve the next.
[[maybe_unused]] void* bulletAllocate(size_t size) { return BlockPool::shared().allocate(size); }
[[maybe_unused]] void bulletRelease(void* block) { BlockPool::shared().release(block); }

// Leaves Untouched once: to Pooled if useBlockPool() comes first, to System if a CollisionWorld is
// made first. After that it stays as it is.
enum class BulletHeap : int { Untouched, Pooled, System };
// Bullet frees a block through whatever is installed when it frees it, so the allocator may only
// change before its first allocation: the first CollisionWorld settles it.
std::atomic<BulletHeap> gBulletHeap{BulletHeap::Untouched};

// Before Bullet's first allocation: what has not been pooled by now stays on the system heap.
void settleBulletHeap() {
  // The exchange succeeds only from Untouched, so a heap that is already pooled stays pooled.
  BulletHeap untouched = BulletHeap::Untouched;
  gBulletHeap.compare_exchange_strong(untouched, BulletHeap::System);
}

// Keeps the scaling of a flat or zero-sized shape above zero, since zero dimensions are allowed in
// a collider.
constexpr float kMinBulletExtent = 1e-5f;
constexpr int kTreeOptimizePassesPerStep = 1;
// Leaves are this much larger than their boxes, so that a small move leaves the tree alone.
constexpr float kBodyMargin = 1.0f;
constexpr float kFixedMargin = 0.05f;

// Unlike assert, this also stops the program in release builds.
void require(bool ok, const char* message) {
  if (ok) return;
  Log::error(message);
  std::abort();
}

btVector3 toBullet(const glm::vec3& v) { return {v.x, v.y, v.z}; }

// Unit sizes, so that the local scaling is the real size: half extents of 1, a radius of 1, and a
// capsule whose straight part is 2 long, 1 each way from the middle.
std::unique_ptr<btConvexInternalShape> makeBulletShape(ShapeType type) {
  switch (type) {
    case ShapeType::Box: {
      auto box = std::make_unique<btBoxShape>(btVector3(1, 1, 1));
      // The margin is an absolute length that does not scale with the shape, so it is taken out to
      // leave the box at its exact size.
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
  // The radius serves all axes of a sphere and the two cross axes of a capsule. A capsule's y
  // takes half the distance from p0 to p1: 3 apart gives 1.5, to match the unit shape's half
  // length of 1.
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

// The layer is used as a shift count on 32-bit masks and as an index into arrays of 32, so
// everything behind this check relies on the range.
void requireValidLayer(int layer) { require(layer >= 0 && layer < 32, "CollisionWorld: layer must be in 0..31"); }

// One collider's storage, used again after destroy(). The serial tells the occupants of a slot
// apart, and a leaf that is not null means the collider is enabled. placed and box derive from def
// and pose and are out of date while dirty is set.
struct Slot {
  ColliderDef def;
  Pose pose;
  geometry::WorldShape placed;
  geometry::Aabb box{};
  std::uint32_t serial = 0;    // 0 while the slot is free
  btDbvtNode* leaf = nullptr;  // in the tree of its kind and layer while enabled
  bool dirty = false;
  bool inBullet = false;  // in Bullet's own world, brought up to date when asked for
  // The layer the object was added to Bullet's world with; when it differs from def.layer, the
  // object has to be added again.
  int bulletLayer = 0;
  // On the heap, so Bullet's pointers to the shape and the object stay good when the slots vector
  // grows. Declared before object, which points to it and is therefore destroyed first.
  std::unique_ptr<btConvexInternalShape> shape;
  std::unique_ptr<btCollisionObject> object;
};

// Serials are kept beside the indices because a pair outlives its colliders by up to a step: the
// end event must still name the old one after its slot has gone to another.
struct Pair {
  std::uint64_t key;  // older serial in the high half: sorting gives creation order
  std::uint32_t a;
  std::uint32_t b;
  std::uint32_t serialA;
  std::uint32_t serialB;
  bool trigger;
};

struct NodePair {
  const btDbvtNode* a;
  const btDbvtNode* b;
};

// The leaf's data pointer holds the slot index itself, not an address. Slot 0 is therefore a null
// pointer and must not be taken for an empty leaf.
std::uint32_t leafIndex(const btDbvtNode* leaf) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(leaf->data));
}

// Boxes that only share a face count as meeting, so the exact test decides such cases.
bool boxesMeet(const geometry::Aabb& a, const geometry::Aabb& b) {
  return glm::all(glm::lessThanEqual(a.min, b.max)) && glm::all(glm::lessThanEqual(b.min, a.max));
}

btDbvtVolume volumeOf(const geometry::Aabb& box) { return btDbvtVolume::FromMM(toBullet(box.min), toBullet(box.max)); }

// Each layer bit set in mask, lowest first.
template <class Visit>
void forEachLayer(std::uint32_t mask, Visit&& visit) {
  while (mask) {
    visit(std::countr_zero(mask));
    // Clears the lowest set bit. For a mask of 20 (bits 2 and 4) the first visit gets 2, 20 & 19
    // leaves 16, the second gets 4, and 16 & 15 ends the loop.
    mask &= mask - 1;
  }
}

// Bullet's narrow phase serves only the comparisons made through bulletWorld(): small pools
// (they overflow to the allocator), where the default ones filled 4 MB at every start.
btDefaultCollisionConstructionInfo smallPools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 64;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
  return info;
}

}  // namespace

struct CollisionWorld::Impl {
  // The configuration, dispatcher and broadphase come before world, which keeps pointers to them
  // and so has to be destroyed first.
  btDefaultCollisionConfiguration config{smallPools()};
  btCollisionDispatcher dispatcher{&config};
  // Bullet's own world keeps no pairs: ours come from the trees below.
  btNullPairCache nullPairs;
  btDbvtBroadphase broadphase{&nullPairs};
  // Declared before world: the world still reads its objects while it is torn down.
  std::vector<Slot> slots;
  btCollisionWorld world{&dispatcher, &broadphase, &config};

  // Bodies in one small tree per layer, so that a step pairs only the layers that collide;
  // everything else, mostly still, in one tree of its own.
  std::array<btDbvt, 32> bodyTrees;
  btDbvt fixedTree;
  // Enabled colliders without a body, counted per layer. Their tree mixes the layers, so it cannot
  // tell by itself which ones are present.
  std::uint32_t fixedLayerCount[32] = {};
  std::vector<std::uint32_t> freeSlots;
  std::vector<std::uint32_t> dirtySlots;
  // The walk stacks are members so that a walk normally allocates nothing. They are shared, so a
  // visit callback must not start another walk of the same sort.
  std::vector<const btDbvtNode*> walkStack;
  std::vector<NodePair> pairStack;
  std::vector<const btDbvtNode*> bodyLeaves;
  // Pairs of the last step, sorted by key; nextPairs is the list being built, and step() swaps the
  // two.
  std::vector<Pair> pairs;
  std::vector<Pair> nextPairs;
  std::vector<CollisionEvent> events;
  // Bit b of row a says whether layers a and b collide. setLayersCollide() keeps it symmetric, and
  // collectPairs() needs that, as it reads one row per pair of layers.
  std::uint32_t layerCollides[32];
  std::uint64_t layerChanges[32] = {};
  // Starts at 1 because a serial of 0 marks a free slot.
  std::uint32_t nextSerial = 1;

  Impl() {
    // Bullet's broadphase then looks for pairs only when told to collide, not on each insertion or
    // move.
    broadphase.m_deferedcollide = true;
    std::fill(std::begin(layerCollides), std::end(layerCollides), ~0u);
    // Resized, not reserved: the walks write by index and keep their own depth.
    walkStack.resize(64);
    pairStack.resize(128);
    // A level's worth from the start: steps and queries grow none of these.
    constexpr std::size_t kTypical = 256;
    dirtySlots.reserve(kTypical);
    freeSlots.reserve(kTypical);
    bodyLeaves.reserve(kTypical);
    pairs.reserve(kTypical);
    nextPairs.reserve(kTypical);
    events.reserve(2 * kTypical);
    // Tree nodes (two per leaf) for colliders switched on mid-level; Bullet asks for room to
    // align to 16 and a pointer back besides the node.
    constexpr std::size_t kNodeRequest = sizeof(btDbvtNode) + sizeof(void*) + 15;
    BlockPool::shared().reserve(kNodeRequest, 4 * kTypical);
  }

  // Ends the program on a stale id. If a slot was destroyed with serial 10 and taken again with
  // serial 11, an id that still says 10 stops here instead of reaching the new collider.
  Slot& slot(ColliderId id) {
    require(id.index < slots.size() && slots[id.index].serial == id.serial && id.valid(),
            "CollisionWorld: stale or invalid collider id");
    return slots[id.index];
  }

  // The answer depends on hasBody and layer, so neither may change while the slot has a leaf, or
  // the leaf would be looked for in the wrong tree. moveLeaf() sees to that.
  btDbvt& treeOf(const Slot& s) { return s.def.hasBody ? bodyTrees[static_cast<std::size_t>(s.def.layer)] : fixedTree; }

  static std::uint32_t layersIn(const std::array<btDbvt, 32>& trees) {
    std::uint32_t layers = 0;
    for (std::size_t layer = 0; layer < trees.size(); ++layer) {
      if (trees[layer].m_root) layers |= 1u << layer;
    }
    return layers;
  }

  void place(Slot& s) {
    s.placed = geometry::place(s.def.shape, s.pose);
    s.box = geometry::bounds(s.placed);
  }

  static float marginOf(const Slot& s) { return s.def.hasBody ? kBodyMargin : kFixedMargin; }

  btDbvtVolume leafVolume(const Slot& s) const {
    btDbvtVolume volume = volumeOf(s.box);
    const float margin = marginOf(s);
    volume.Expand(btVector3(margin, margin, margin));
    return volume;
  }

  // Reads s.box, so the slot must have been placed before. Adding a leaf to a slot that has one
  // would lose the first.
  void insertLeaf(Slot& s, std::uint32_t index) {
    if (!s.def.hasBody) ++fixedLayerCount[s.def.layer];
    s.leaf = treeOf(s).insert(leafVolume(s), reinterpret_cast<void*>(std::uintptr_t{index}));
  }

  void removeLeaf(Slot& s) {
    if (!s.leaf) return;
    if (!s.def.hasBody) --fixedLayerCount[s.def.layer];
    treeOf(s).remove(s.leaf);
    s.leaf = nullptr;
  }

  // Kind and layer choose the tree.
  template <class Change>
  void moveLeaf(std::uint32_t index, Change&& change) {
    Slot& s = slots[index];
    const bool enabled = s.leaf != nullptr;
    // Taken out under the old layer and kind and put back under the new: both the tree and
    // fixedLayerCount are found from the fields that change() alters. A disabled collider has no
    // leaf and only changes its fields.
    removeLeaf(s);
    change();
    if (enabled) insertLeaf(s, index);
  }

  void changed(const Slot& s) { ++layerChanges[s.def.layer]; }

  void markDirty(std::uint32_t index) {
    Slot& s = slots[index];
    // Counted on every call, even when the slot is already queued, so that changesOn() notices
    // repeated moves between two flushes.
    changed(s);
    // Keeps a slot from being queued over and over. A slot flushed early and marked again may have
    // two entries; the first flush clears the flag and the second entry is passed over.
    if (s.dirty) return;
    s.dirty = true;
    dirtySlots.push_back(index);
  }

  // A slot flushed ahead of the rest leaves its entry in dirtySlots, skipped there.
  void flushSlot(Slot& s) {
    if (!s.dirty) return;
    s.dirty = false;
    place(s);
    // A disabled collider is still placed, but it has no leaf to update.
    if (!s.leaf) return;
    btDbvtVolume volume = volumeOf(s.box);
    // Bullet leaves the tree alone while the leaf's volume still contains the new box, and
    // otherwise reinserts the leaf with the margin added. With a body margin of 1, a move of 0.4
    // from the placed spot costs nothing here, while one of 1.2 moves the leaf.
    treeOf(s).update(s.leaf, volume, marginOf(s));
  }

  void flush() {
    for (std::uint32_t index : dirtySlots) flushSlot(slots[index]);
    dirtySlots.clear();
  }

  // Only the layers a query looks at: the crowd's moves wait for the step when a query is for
  // gates or hazards.
  void flush(std::uint32_t layerMask) {
    // Packs the entries that stay queued to the front in place. kept never passes the reading
    // position, so no unread entry is overwritten; entries no longer dirty drop out.
    std::size_t kept = 0;
    for (std::uint32_t index : dirtySlots) {
      Slot& s = slots[index];
      if (!s.dirty) continue;
      if (layerMask >> s.def.layer & 1u) {
        flushSlot(s);
      } else {
        dirtySlots[kept++] = index;
      }
    }
    dirtySlots.resize(kept);
  }

  // Leaves whose volumes meet the box.
  template <class Visit>
  void forEachLeaf(const btDbvt& tree, const btDbvtVolume& box, Visit&& visit) {
    if (!tree.m_root) return;
    std::size_t depth = 0;
    walkStack[depth++] = tree.m_root;
    while (depth) {
      const btDbvtNode* node = walkStack[--depth];
      if (!Intersect(node->volume, box)) continue;
      if (node->isleaf()) {
        visit(leafIndex(node));
        continue;
      }
      // One node has come off and at most two go on, so the room is made before either is written.
      if (depth + 2 > walkStack.size()) walkStack.resize(walkStack.size() * 2);
      walkStack[depth++] = node->childs[0];
      walkStack[depth++] = node->childs[1];
    }
  }

  // Leaf pairs of two trees whose volumes meet; a tree with itself gives each pair once.
  template <class Visit>
  void forEachLeafPair(const btDbvt& treeA, const btDbvt& treeB, Visit&& visit) {
    if (!treeA.m_root || !treeB.m_root) return;
    std::size_t depth = 0;
    pairStack[depth++] = {treeA.m_root, treeB.m_root};
    while (depth) {
      // A copy, because the resize on the next line may move the stack. A single pair pushes at
      // most four others, hence the check for four.
      const NodePair p = pairStack[--depth];
      if (depth + 4 > pairStack.size()) pairStack.resize(pairStack.size() * 2);
      // A node against itself splits into the pairs inside each child and those between the two
      // children, the latter once and not in both orders. A leaf against itself pushes nothing, so
      // a collider never pairs with itself.
      if (p.a == p.b) {
        if (p.a->isinternal()) {
          pairStack[depth++] = {p.a->childs[0], p.a->childs[0]};
          pairStack[depth++] = {p.a->childs[1], p.a->childs[1]};
          pairStack[depth++] = {p.a->childs[0], p.a->childs[1]};
        }
        continue;
      }
      if (!Intersect(p.a->volume, p.b->volume)) continue;
      // Both inner nodes are opened at once; when one side is already a leaf, only the other is
      // opened, until two leaves meet.
      if (p.a->isinternal() && p.b->isinternal()) {
        pairStack[depth++] = {p.a->childs[0], p.b->childs[0]};
        pairStack[depth++] = {p.a->childs[1], p.b->childs[0]};
        pairStack[depth++] = {p.a->childs[0], p.b->childs[1]};
        pairStack[depth++] = {p.a->childs[1], p.b->childs[1]};
      } else if (p.a->isinternal()) {
        pairStack[depth++] = {p.a->childs[0], p.b};
        pairStack[depth++] = {p.a->childs[1], p.b};
      } else if (p.b->isinternal()) {
        pairStack[depth++] = {p.a, p.b->childs[0]};
        pairStack[depth++] = {p.a, p.b->childs[1]};
      } else {
        visit(leafIndex(p.a), leafIndex(p.b));
      }
    }
  }

  void addPairIfTouching(std::uint32_t i, std::uint32_t j) {
    const Slot& x = slots[i];
    const Slot& y = slots[j];
    // The trees compare enlarged volumes, so many candidates do not touch. The cheap test of the
    // real boxes goes before the exact shape test.
    if (!boxesMeet(x.box, y.box) || !geometry::overlap(x.placed, y.placed)) return;
    const bool xOlder = x.serial < y.serial;
    Pair p;
    p.a = xOlder ? i : j;
    p.b = xOlder ? j : i;
    p.serialA = slots[p.a].serial;
    p.serialB = slots[p.b].serial;
    // Serials 3 and 7 give 3 in the high half and 7 in the low one, which sorts after 3 with 5 and
    // before 4 with 5. The order no longer depends on which collider the tree gave first.
    p.key = (std::uint64_t{p.serialA} << 32) | p.serialB;
    p.trigger = x.def.isTrigger || y.def.isTrigger;
    nextPairs.push_back(p);
  }

  // Work starts from body layers only, so two colliders without bodies are never paired, whatever
  // the layer table says.
  void collectPairs() {
    const std::uint32_t bodyLayers = layersIn(bodyTrees);
    const std::uint32_t fixedPresent = fixedLayers();
    auto add = [this](std::uint32_t i, std::uint32_t j) { addPairIfTouching(i, j); };
    forEachLayer(bodyLayers, [&](int layer) {
      const btDbvt& bodies = bodyTrees[static_cast<std::size_t>(layer)];
      const std::uint32_t partners = layerCollides[layer];
      if (partners & fixedPresent) {
        bodyLeaves.clear();
        enumerateLeaves(bodies.m_root);
        for (const btDbvtNode* leaf : bodyLeaves) {
          const std::uint32_t self = leafIndex(leaf);
          // Searches with the body's real box, not its enlarged leaf, which gives fewer
          // candidates. The shared tree holds all layers, so each hit is checked against the
          // partners.
          forEachLeaf(fixedTree, volumeOf(slots[self].box), [&](std::uint32_t index) {
            if (partners >> slots[index].def.layer & 1u) addPairIfTouching(self, index);
          });
        }
      }
      // Body layers below this one have paired with it already.
      const std::uint32_t fromHere = ~((1u << layer) - 1u);
      // For layer 3, fromHere clears bits 0 to 2, leaving 3 itself and the layers above. When
      // other equals layer, the same tree is passed twice, and forEachLeafPair gives each pair
      // inside it once.
      forEachLayer(partners & bodyLayers & fromHere,
                   [&](int other) { forEachLeafPair(bodies, bodyTrees[static_cast<std::size_t>(other)], add); });
    });
  }

  std::uint32_t fixedLayers() const {
    std::uint32_t layers = 0;
    for (int layer = 0; layer < 32; ++layer) {
      if (fixedLayerCount[layer]) layers |= 1u << layer;
    }
    return layers;
  }

  void enumerateLeaves(const btDbvtNode* node) {
    if (node->isleaf()) {
      bodyLeaves.push_back(node);
      return;
    }
    enumerateLeaves(node->childs[0]);
    enumerateLeaves(node->childs[1]);
  }

  void* userOf(std::uint32_t index, std::uint32_t serial) const {
    const Slot& s = slots[index];
    // Null once the collider is destroyed, even if its slot has a new occupant: an end event for a
    // destroyed collider carries its old id but no user data.
    return s.serial == serial ? s.def.userData : nullptr;
  }

  void emit(CollisionEventType type, const Pair& p) {
    events.push_back({type, {p.a, p.serialA}, {p.b, p.serialB}, userOf(p.a, p.serialA), userOf(p.b, p.serialB)});
  }

  void ended(const Pair& p) { emit(p.trigger ? CollisionEventType::TriggerExit : CollisionEventType::ContactEnd, p); }

  // A new trigger pair gives TriggerEnter and TriggerStay in the same step. A new contact has no
  // enter event: its first sign is ContactStay.
  void began(const Pair& p) {
    if (p.trigger) emit(CollisionEventType::TriggerEnter, p);
    stayed(p);
  }

  void stayed(const Pair& p) { emit(p.trigger ? CollisionEventType::TriggerStay : CollisionEventType::ContactStay, p); }

  // Walks both sorted lists together. With old keys 1 and 2 and new keys 2 and 3, pair 1 ends, 2
  // stays and 3 begins. Both lists must be sorted by key, or a lasting pair would be reported as
  // ended and begun.
  void diffPairs() {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < pairs.size() || j < nextPairs.size()) {
      if (j == nextPairs.size() || (i < pairs.size() && pairs[i].key < nextPairs[j].key)) {
        ended(pairs[i++]);
      } else if (i == pairs.size() || nextPairs[j].key < pairs[i].key) {
        began(nextPairs[j++]);
      } else if (pairs[i].trigger != nextPairs[j].trigger) {
        // The pair still touches but has changed between trigger and contact, so it ends under its
        // old kind and begins under the new one.
        ended(pairs[i++]);
        began(nextPairs[j++]);
      } else {
        ++i;
        stayed(nextPairs[j++]);
      }
    }
  }

  void step() {
    // Boxes and leaves have to be current before pairs are collected; the rest of the step reads
    // only placed data.
    flush();
    for (btDbvt& tree : bodyTrees) {
      if (tree.m_root) tree.optimizeIncremental(kTreeOptimizePassesPerStep);
    }
    nextPairs.clear();
    collectPairs();
    std::sort(nextPairs.begin(), nextPairs.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
    // Events last for one step: whatever the caller has not read from the previous one is gone
    // here.
    events.clear();
    diffPairs();
    // The new list becomes the reference for the next step, and the old one's memory is used
    // again.
    pairs.swap(nextPairs);
  }

  void placeInBullet(Slot& s) {
    btTransform transform;
    // The origin is the placed centre of the shape, not the pose's position, so a collider with an
    // offset centre lands in the right place.
    transform.setOrigin(toBullet(s.placed.center));
    const glm::quat& q = s.pose.rotation;
    transform.setRotation(btQuaternion(q.x, q.y, q.z, q.w));
    s.object->setWorldTransform(transform);
    s.shape->setLocalScaling(bulletScaling(s.placed));
  }

  void removeFromBullet(Slot& s) {
    if (!s.inBullet) return;
    world.removeCollisionObject(s.object.get());
    s.inBullet = false;
  }

  // Bullet's world mirrors ours only for comparisons, so it is brought up to date on demand.
  void syncBullet() {
    // placeInBullet() reads placed, so everything dirty must be brought up to date first.
    flush();
    for (Slot& s : slots) {
      if (!s.serial) continue;
      const bool wanted = s.leaf != nullptr;
      // Bullet takes the filter group only when an object is added, so a change of layer means
      // removing it and adding it again below.
      if (!wanted || s.bulletLayer != s.def.layer) removeFromBullet(s);
      placeInBullet(s);
      if (wanted && !s.inBullet) {
        // The group is the layer's bit and the mask of -1 accepts all groups; the layer table is
        // not carried over to Bullet.
        world.addCollisionObject(s.object.get(), static_cast<int>(1u << s.def.layer), -1);
        s.inBullet = true;
        s.bulletLayer = s.def.layer;
      }
    }
    world.updateAabbs();
  }
};

// The comma runs settleBulletHeap() before Impl is built, since Impl's Bullet members allocate as
// they are constructed.
CollisionWorld::CollisionWorld() : impl_((settleBulletHeap(), std::make_unique<Impl>())) {}
CollisionWorld::~CollisionWorld() = default;

// Takes effect only before the first CollisionWorld exists and when kPoolLibraryAllocations is
// set. Later calls change nothing and return what was settled, so a second call after a successful
// one still gives true.
bool CollisionWorld::useBlockPool() {
  if constexpr (kPoolLibraryAllocations) {
    BulletHeap untouched = BulletHeap::Untouched;
    if (gBulletHeap.compare_exchange_strong(untouched, BulletHeap::Pooled))
      btAlignedAllocSetCustom(bulletAllocate, bulletRelease);
  }
  return usesBlockPool();
}

bool CollisionWorld::usesBlockPool() { return gBulletHeap.load() == BulletHeap::Pooled; }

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
  // A fresh serial even for a reused slot, which is what makes ids of the former occupant stale.
  s.serial = impl_->nextSerial++;
  s.dirty = false;
  s.inBullet = false;
  s.shape = makeBulletShape(def.shape.type);
  s.object = std::make_unique<btCollisionObject>();
  s.object->setCollisionShape(s.shape.get());
  s.object->setUserIndex(static_cast<int>(index));
  // Placed even when disabled, and before insertLeaf(), which reads the box.
  impl_->place(s);
  if (def.enabled) impl_->insertLeaf(s, index);
  impl_->changed(s);
  return {index, s.serial};
}

// The layer, leaf and Bullet object are dealt with while the slot still holds them; Bullet's world
// has a pointer to the object, so it is removed before the reset. Pairs with this collider stay
// listed until the next step, which reports their end.
void CollisionWorld::destroy(ColliderId id) {
  Slot& s = impl_->slot(id);
  impl_->changed(s);
  impl_->removeLeaf(s);
  impl_->removeFromBullet(s);
  s.object.reset();
  s.shape.reset();
  s.serial = 0;
  s.dirty = false;
  impl_->freeSlots.push_back(id.index);
}

// The same test as slot(), but for callers that may hold a stale id: it answers false instead of
// ending the program.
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
  // New dimensions alone reach Bullet through the scaling. A new type needs another shape object,
  // so the collision object leaves Bullet's world while its shape is swapped, and syncBullet()
  // adds it back.
  if (typeChanged) {
    impl_->removeFromBullet(s);
    s.shape = makeBulletShape(shape.type);
    s.object->setCollisionShape(s.shape.get());
  }
  impl_->markDirty(id.index);
}

void CollisionWorld::setTrigger(ColliderId id, bool isTrigger) {
  Slot& s = impl_->slot(id);
  s.def.isTrigger = isTrigger;
  // The geometry is the same, so nothing is marked dirty. The next step sees the flag differ in
  // the pair and reports an end and a beginning.
  impl_->changed(s);
}

void CollisionWorld::setEnabled(ColliderId id, bool enabled) {
  Slot& s = impl_->slot(id);
  s.def.enabled = enabled;
  impl_->changed(s);
  if (enabled && !s.leaf) {
    // The pose or shape may have changed while the collider was disabled, so it is placed again
    // before its leaf is built.
    impl_->place(s);
    impl_->insertLeaf(s, id.index);
  }
  if (!enabled) impl_->removeLeaf(s);
}

void CollisionWorld::setLayer(ColliderId id, int layer) {
  requireValidLayer(layer);
  Slot& s = impl_->slot(id);
  if (s.def.layer == layer) return;
  // Called on both sides of the move so that the old and the new layer are both counted: a watcher
  // of either one has to notice.
  impl_->changed(s);
  impl_->moveLeaf(id.index, [&] { s.def.layer = layer; });
  impl_->changed(s);
}

void CollisionWorld::setHasBody(ColliderId id, bool hasBody) {
  Slot& s = impl_->slot(id);
  if (s.def.hasBody == hasBody) return;
  impl_->changed(s);
  impl_->moveLeaf(id.index, [&] { s.def.hasBody = hasBody; });
}

void CollisionWorld::setUserData(ColliderId id, void* userData) { impl_->slot(id).def.userData = userData; }

const ColliderDef& CollisionWorld::def(ColliderId id) const { return impl_->slot(id).def; }

void CollisionWorld::setLayersCollide(int layerA, int layerB, bool collide) {
  requireValidLayer(layerA);
  requireValidLayer(layerB);
  // Called for both orders below, which keeps the table symmetric. A change shows in the pairs at
  // the next step.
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

// Finds colliders by mask alone, without asking the layer table. Pending moves on other layers
// stay queued.
std::size_t CollisionWorld::overlapSphere(const glm::vec3& center, float radius, std::uint32_t layerMask,
                                          std::vector<ColliderId>& out, bool includeTriggers) {
  out.clear();
  Impl& w = *impl_;
  w.flush(layerMask);
  // The box around the sphere only picks candidates; visit() then tests the placed shape against
  // the sphere itself.
  const btDbvtVolume box = volumeOf({center - glm::vec3(radius), center + glm::vec3(radius)});
  auto visit = [&](std::uint32_t index) {
    const Slot& s = w.slots[index];
    if (s.def.isTrigger && !includeTriggers) return;
    if (!geometry::overlapsSphere(s.placed, center, radius)) return;
    out.push_back({index, s.serial});
  };
  forEachLayer(layerMask, [&](int layer) { w.forEachLeaf(w.bodyTrees[static_cast<std::size_t>(layer)], box, visit); });
  // The shared tree is searched whatever the mask, so the layer is checked for each hit; the body
  // trees were chosen by layer already.
  w.forEachLeaf(w.fixedTree, box, [&](std::uint32_t index) {
    if (layerMask >> w.slots[index].def.layer & 1u) visit(index);
  });
  // Creation order, so the result does not depend on how the trees happen to be shaped.
  std::sort(out.begin(), out.end(), [](const ColliderId& x, const ColliderId& y) { return x.serial < y.serial; });
  return out.size();
}

std::uint64_t CollisionWorld::changesOn(std::uint32_t layerMask) const {
  // Each count only grows, so their sum over one mask changes whenever one of them does.
  std::uint64_t sum = 0;
  forEachLayer(layerMask, [&](int layer) { sum += impl_->layerChanges[layer]; });
  return sum;
}

bool CollisionWorld::touchesSphere(ColliderId id, const glm::vec3& center, float radius) {
  Slot& s = impl_->slot(id);
  // Only this slot is brought up to date, which is cheaper than a whole flush. A disabled collider
  // has no leaf and touches nothing.
  impl_->flushSlot(s);
  if (!s.leaf) return false;
  return geometry::overlapsSphere(s.placed, center, radius);
}

void CollisionWorld::step() { impl_->step(); }

const std::vector<CollisionEvent>& CollisionWorld::events() const { return impl_->events; }

std::size_t CollisionWorld::pairCount() const { return impl_->pairs.size(); }

// Goes through all slots on each call. Later changes do not show in the returned world until this
// or bulletObject() is called again.
btCollisionWorld& CollisionWorld::bulletWorld() {
  impl_->syncBullet();
  return impl_->world;
}

btCollisionObject& CollisionWorld::bulletObject(ColliderId id) {
  impl_->syncBullet();
  return *impl_->slot(id).object;
}

}  // namespace platform
