#include "platform/physics/Colliders.h"

#include <string>

#include "platform/data/Reflect.h"
#include "platform/physics/PhysicsSystem.h"

namespace platform {

void Collider::onEnable() { PhysicsSystem::in(world()).enable(*this); }

void Collider::onDisable() {
  if (system_) system_->disable(*this);
}

void Collider::onDestroyed() {
  if (system_) system_->destroy(*this);
}

ColliderShape BoxCollider::shape() const {
  ColliderShape s;
  s.type = ShapeType::Box;
  s.center = center;
  s.halfExtents = size * 0.5f;
  return s;
}

ColliderShape SphereCollider::shape() const {
  ColliderShape s;
  s.type = ShapeType::Sphere;
  s.center = center;
  s.radius = radius;
  return s;
}

ColliderShape CapsuleCollider::shape() const {
  ColliderShape s;
  s.type = ShapeType::Capsule;
  s.center = center;
  s.radius = radius;
  s.height = height;
  return s;
}

void KinematicBody::onEnable() { PhysicsSystem::in(world()).bodiesChanged(); }
void KinematicBody::onDisable() { PhysicsSystem::in(world()).bodiesChanged(); }

namespace {

template <class T>
void colliderFields(TypeBuilder<T>& t) {
  t.template field<Vec3>("center", &T::center);
  t.template field<bool>("isTrigger", &T::isTrigger);
}

std::string mustNotBeNegative(bool negative, const char* field) {
  return negative ? std::string(field) + " must not be negative" : std::string();
}

}  // namespace

PLATFORM_REGISTER_COMPONENT(BoxCollider) {
  colliderFields(t);
  t.field("size", &BoxCollider::size);
  t.check([](const BoxCollider& c) { return mustNotBeNegative(glm::any(glm::lessThan(c.size, Vec3(0.0f))), "size"); });
}

PLATFORM_REGISTER_COMPONENT(SphereCollider) {
  colliderFields(t);
  t.field("radius", &SphereCollider::radius);
  t.check([](const SphereCollider& c) { return mustNotBeNegative(c.radius < 0.0f, "radius"); });
}

PLATFORM_REGISTER_COMPONENT(CapsuleCollider) {
  colliderFields(t);
  t.field("radius", &CapsuleCollider::radius);
  t.field("height", &CapsuleCollider::height);
  t.check([](const CapsuleCollider& c) {
    const std::string radius = mustNotBeNegative(c.radius < 0.0f, "radius");
    return radius.empty() ? mustNotBeNegative(c.height < 0.0f, "height") : radius;
  });
}

PLATFORM_REGISTER_COMPONENT(KinematicBody) {}

}  // namespace platform
