#pragma once
#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/physics/CollisionWorld.h"

namespace platform {

class PhysicsSystem;

// A collision shape on its object's layer. While active and enabled it is in the physics
// world; disabling it, deactivating its object or destroying it ends its pairs. The physics
// system tells the three shapes below by their exact types (asCollider): a new shape joins there.
// Fields change through setters, which tell the physics system, so a step looks only at the
// colliders that changed or moved.
class Collider : public Component {
 public:
  const Vec3& center() const { return center_; }
  void setCenter(const Vec3& center);
  bool isTrigger() const { return isTrigger_; }
  void setIsTrigger(bool isTrigger);

  // Local shape from the current field values.
  virtual ColliderShape shape() const = 0;

  void onEnable() override;
  void onDisable() override;
  void onDestroyed() override;

 protected:
  void changed();

 private:
  friend class PhysicsSystem;
  Vec3 center_{0.0f};
  bool isTrigger_ = false;
  PhysicsSystem* system_ = nullptr;
  ColliderId id_;
  bool inWorld_ = false;  // enabled in the system's world
  bool dirty_ = false;    // queued for the next sync
};

class BoxCollider final : public Collider {
 public:
  const Vec3& size() const { return size_; }  // full edge lengths
  void setSize(const Vec3& size);
  ColliderShape shape() const override;

 private:
  Vec3 size_{1.0f};
};

class SphereCollider final : public Collider {
 public:
  float radius() const { return radius_; }
  void setRadius(float radius);
  ColliderShape shape() const override;

 private:
  float radius_ = 0.5f;
};

// Upright along the object's local Y; height is end to end, caps included.
class CapsuleCollider final : public Collider {
 public:
  float radius() const { return radius_; }
  void setRadius(float radius);
  float height() const { return height_; }
  void setHeight(float height);
  ColliderShape shape() const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
};

}  // namespace platform
