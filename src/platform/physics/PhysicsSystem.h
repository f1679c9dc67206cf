#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/World.h"
#include "platform/data/Values.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/CollisionWorld.h"

namespace platform {

// The world's collision service. Each fixed step it pushes changed transforms and collider
// fields, steps the pairs and calls the contact and trigger hooks of every component on both
// objects (objects active in the hierarchy only). Queries see every change made before them.
class PhysicsSystem : public WorldSystem {
 public:
  // The world's physics system, added on first use.
  static PhysicsSystem& in(World& world);

  void fixedStep(World& world, float dt) override;

  // Active colliders on the mask's layers that touch the sphere, in the order they first
  // became active. Replaces out's contents and returns its size. Moves, layer changes and
  // activation are seen at once; collider fields (size, trigger) from the next frame or step.
  std::size_t overlapSphere(const Vec3& center, float radius, std::uint32_t layerMask, std::vector<Collider*>& out,
                            bool includeTriggers = true);
  std::size_t overlapSphere(const Vec3& center, float radius, LayerMask layerMask, std::vector<Collider*>& out,
                            bool includeTriggers = true) {
    return overlapSphere(center, radius, layerMask.bits, out, includeTriggers);
  }

  void setLayersCollide(int layerA, int layerB, bool collide) { world_.setLayersCollide(layerA, layerB, collide); }

  CollisionWorld& collisionWorld() { return world_; }

 private:
  friend class Collider;
  friend class KinematicBody;

  struct Tracked {
    Collider* collider;
    std::uint64_t transformVersion;
    std::uint64_t bodiesVersion;
  };

  void enable(Collider& collider);
  void disable(Collider& collider);
  void destroy(Collider& collider);
  void bodiesChanged() { ++bodiesVersion_; }
  void sync();
  void sync(Tracked& tracked);
  void syncForQuery();
  World* owner();
  void deliver(const CollisionEvent& event);

  CollisionWorld world_;
  std::vector<Tracked> tracked_;  // colliders in the world and enabled there
  std::vector<ColliderId> hits_;
  std::uint64_t bodiesVersion_ = 1;
  World* owner_ = nullptr;
  std::uint64_t fullSyncFrame_ = ~std::uint64_t(0);
};

}  // namespace platform
