#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/World.h"
#include "platform/data/Values.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/CollisionWorld.h"
#include "platform/physics/KinematicBody.h"

namespace platform {

// The world's collision service. Each fixed step it pushes the transforms and collider fields
// that changed, steps the pairs and calls the contact and trigger hooks of every component on
// both objects (objects active in the hierarchy only). Queries see every change made before them.
class PhysicsSystem : public WorldSystem {
 public:
  // Room for the hits of a usual query: callers that keep their result buffer reserve it at
  // creation, so that no frame's query grows it.
  static constexpr std::size_t kTypicalHits = 64;

  PhysicsSystem();

  // The world's physics system, added on first use.
  static PhysicsSystem& in(World& world);

  void fixedStep(World& world, float dt) override;

  // Active colliders on the mask's layers that touch the sphere, in the order they first
  // became active. Replaces out's contents and returns its size.
  std::size_t overlapSphere(const Vec3& center, float radius, std::uint32_t layerMask, std::vector<Collider*>& out,
                            bool includeTriggers = true);
  std::size_t overlapSphere(const Vec3& center, float radius, LayerMask layerMask, std::vector<Collider*>& out,
                            bool includeTriggers = true) {
    return overlapSphere(center, radius, layerMask.bits, out, includeTriggers);
  }

  // Many small queries that fall inside one area in a frame (a crowd's members): the trees are
  // asked for the whole area once and each query is tested against the few colliders found.
  // The area is asked again when a collider on its layers changed since, or when a query does
  // not fit in it; a query outside the area the caller names is answered as overlapSphere does.
  // Either way the answer is the one overlapSphere gives.
  struct QueryArea {
    Vec3 center{0.0f};
    float radius = -1.0f;  // below 0 until filled
    std::uint32_t layerMask = 0;
    bool includeTriggers = true;
    std::uint64_t changes = 0;  // the layers' change count when it was filled
    std::vector<ColliderId> hits;
    QueryArea() { hits.reserve(kTypicalHits); }
  };
  std::size_t overlapSphere(QueryArea& area, const Vec3& areaCenter, float areaRadius, const Vec3& center,
                            float radius, std::uint32_t layerMask, std::vector<Collider*>& out,
                            bool includeTriggers = true);

  void setLayersCollide(int layerA, int layerB, bool collide) { world_.setLayersCollide(layerA, layerB, collide); }

  CollisionWorld& collisionWorld() { return world_; }

 private:
  friend class Collider;
  friend class KinematicBody;

  void enable(Collider& collider);
  void disable(Collider& collider);
  void destroy(Collider& collider);
  void fieldsChanged(Collider& collider);
  // The colliders at and under the body's object may have gained or lost it.
  void bodiesChanged(GameObject& bodyObject);
  void queue(Collider& collider);
  void sync();
  void sync(Collider& collider, bool lookUpBody);
  World* owner();
  void deliver(const CollisionEvent& event);

  CollisionWorld world_;
  std::vector<Collider*> dirty_;  // in the world, with fields or body to push
  std::vector<ColliderId> hits_;
  World* owner_ = nullptr;
  std::uint64_t structureVersion_ = 0;  // the world's, when bodies were last looked up
};

}  // namespace platform
