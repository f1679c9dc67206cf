#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/CollisionWorld.h"

namespace platform {

class PhysicsSystem;

// A collision shape on its object's layer. While active and enabled it is in the physics
// world; disabling it, deactivating its object or destroying it ends its pairs. The physics
// system tells the three shapes below by their exact types (asCollider): a new shape joins there.
class Collider : public Component {
 public:
  Vec3 center{0.0f};
  bool isTrigger = false;

  // Local shape from the current field values.
  virtual ColliderShape shape() const = 0;

  void onEnable() override;
  void onDisable() override;
  void onDestroyed() override;

 private:
  friend class PhysicsSystem;
  PhysicsSystem* system_ = nullptr;
  ColliderId id_;
  std::size_t trackedIndex_ = 0;
};

class BoxCollider final : public Collider {
 public:
  Vec3 size{1.0f};  // full edge lengths
  ColliderShape shape() const override;
};

class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;
  ColliderShape shape() const override;
};

// Upright along the object's local Y; height is end to end, caps included.
class CapsuleCollider final : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  ColliderShape shape() const override;
};

// Marks a moving object (or subtree): pairs are tracked only for colliders with a body on
// their object or an ancestor.
class KinematicBody final : public Component {
 public:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace platform
