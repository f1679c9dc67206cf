/*
 * Connects the collider components to the physics system and describes their fields for
 * reflection. The enable, disable and destroy hooks pass the component to PhysicsSystem, and each
 * setter stores its value and then calls changed(), so the system learns of the edit. shape()
 * builds a fresh ColliderShape from the current fields whenever it is asked. The registrations at
 * the end go through the same setters and add checks for negative sizes.
 */
#include "platform/physics/Colliders.h"

#include <string>

#include "platform/data/Reflect.h"
#include "platform/physics/KinematicBody.h"
#include "platform/physics/PhysicsSystem.h"

namespace platform {

void Collider::onEnable() { PhysicsSystem::in(world()).enable(*this); }

void Collider::onDisable() {
  if (system_) system_->disable(*this);
}

void Collider::onDestroyed() {
  if (system_) system_->destroy(*this);
}

// Without a system there is nobody to tell: the value just stays in the field, and a later shape()
// call picks it up.
void Collider::changed() {
  if (system_) system_->fieldsChanged(*this);
}

void Collider::setCenter(const Vec3& center) {
  center_ = center;
  changed();
}

void Collider::setIsTrigger(bool isTrigger) {
  isTrigger_ = isTrigger;
  changed();
}

void BoxCollider::setSize(const Vec3& size) {
  size_ = size;
  changed();
}

void SphereCollider::setRadius(float radius) {
  radius_ = radius;
  changed();
}

void CapsuleCollider::setRadius(float radius) {
  radius_ = radius;
  changed();
}

void CapsuleCollider::setHeight(float height) {
  height_ = height;
  changed();
}

ColliderShape BoxCollider::shape() const {
  ColliderShape s;
  s.type = ShapeType::Box;
  s.center = center();
  // The component stores full edges and the shape wants halves: a size of 1 gives 0.5 each way.
  s.halfExtents = size_ * 0.5f;
  return s;
}

ColliderShape SphereCollider::shape() const {
  ColliderShape s;
  s.type = ShapeType::Sphere;
  s.center = center();
  s.radius = radius_;
  return s;
}

ColliderShape CapsuleCollider::shape() const {
  ColliderShape s;
  s.type = ShapeType::Capsule;
  s.center = center();
  s.radius = radius_;
  s.height = height_;
  return s;
}

// The object is passed, not the body, since having a body affects the colliders on that object.
void KinematicBody::onEnable() { PhysicsSystem::in(world()).bodiesChanged(gameObject()); }
void KinematicBody::onDisable() { PhysicsSystem::in(world()).bodiesChanged(gameObject()); }

namespace {

// The base class fields, added to each concrete shape's own registration.
template <class T>
void colliderFields(TypeBuilder<T>& t) {
  t.property("center", &Collider::center, &Collider::setCenter);
  t.property("isTrigger", &Collider::isTrigger, &Collider::setIsTrigger);
}

// An empty string means the field is fine. Zero passes.
std::string mustNotBeNegative(bool negative, const char* field) {
  return negative ? std::string(field) + " must not be negative" : std::string();
}

}  // namespace

PLATFORM_REGISTER_COMPONENT(BoxCollider) {
  colliderFields(t);
  t.property("size", &BoxCollider::size, &BoxCollider::setSize);
  t.check(
      [](const BoxCollider& c) { return mustNotBeNegative(glm::any(glm::lessThan(c.size(), Vec3(0.0f))), "size"); });
}

PLATFORM_REGISTER_COMPONENT(SphereCollider) {
  colliderFields(t);
  t.property("radius", &SphereCollider::radius, &SphereCollider::setRadius);
  t.check([](const SphereCollider& c) { return mustNotBeNegative(c.radius() < 0.0f, "radius"); });
}

PLATFORM_REGISTER_COMPONENT(CapsuleCollider) {
  colliderFields(t);
  t.property("radius", &CapsuleCollider::radius, &CapsuleCollider::setRadius);
  t.property("height", &CapsuleCollider::height, &CapsuleCollider::setHeight);
  t.check([](const CapsuleCollider& c) {
    // One message at a time: height is looked at only when radius is fine.
    const std::string radius = mustNotBeNegative(c.radius() < 0.0f, "radius");
    return radius.empty() ? mustNotBeNegative(c.height() < 0.0f, "height") : radius;
  });
}

PLATFORM_REGISTER_COMPONENT(KinematicBody) {}

}  // namespace platform
