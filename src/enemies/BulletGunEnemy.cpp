/*
 * Steers a homing bullet and retires it at its first runner or at the end of its lifetime. onStart
 * begins the first flight and onEnable the later ones, with flown_ telling them apart; in between,
 * onUpdate aims and moves.
 */
#include "enemies/BulletGunEnemy.h"

#include <cmath>

#include "platform/core/World.h"
#include "platform/data/InstancePools.h"
#include "platform/data/Reflect.h"
#include "squad/Runner.h"

namespace game {

using platform::Vec3;

void faceTowards(platform::GameObject& object, const Vec3& point) {
  const Vec3 d = point - object.position();
  const float length = glm::length(d);
  if (length <= 0.0f) return;
  const Vec3 forward = d / length;
  // Straight up or down, world up cannot be kept: the world's forward serves as up instead.
  const Vec3 up = std::abs(forward.y) > 0.9999f ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
  object.setRotation(glm::quatLookAtLH(forward, up));
}

void BulletGunEnemy::onStart() {
  flown_ = true;
  platform::retire(gameObject(), kLifetime);
}

void BulletGunEnemy::onEnable() {
  // Does nothing until onStart has run, so the first flight is not given two lifetimes.
  if (flown_) platform::retire(gameObject(), kLifetime);
}

void BulletGunEnemy::onUpdate() {
  platform::GameObject* runner = target.get();
  // With its runner gone the bullet stays where it is until its lifetime ends.
  if (!runner) return;
  const Vec3 t = runner->position();
  platform::GameObject& self = gameObject();
  faceTowards(self, Vec3(t.x + xOffset, t.y + yOffset, t.z));
  // Must follow the turn above, since the step goes along the new forward axis.
  self.setPosition(self.position() + self.forward() * (speedBullet * world().time().deltaTime));
}

void BulletGunEnemy::onTriggerStay(const platform::Collision& collision) {
  // Several runners may touch the bullet in one step: only the first one dies.
  if (platform::isRetiring(gameObject()) || !collision.other->compareTag("mRunner")) return;
  if (auto* runner = collision.other->getComponent<Runner>()) runner->ExplodeEnemyGun();
  // From here on the isRetiring test above turns away further contacts.
  platform::retire(gameObject());
}

PLATFORM_REGISTER_COMPONENT(BulletGunEnemy) {
  t.field("target", &BulletGunEnemy::target);
  t.field("speedBullet", &BulletGunEnemy::speedBullet);
  t.field("xOffset", &BulletGunEnemy::xOffset);
  t.field("yOffset", &BulletGunEnemy::yOffset);
}

}  // namespace game
