#include "enemies/BulletGunEnemy.h"

#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "squad/Runner.h"

namespace game {

PLATFORM_REGISTER_COMPONENT(BulletGunEnemy) {
  t.field("target", &BulletGunEnemy::target);
  t.field("speedBullet", &BulletGunEnemy::speedBullet);
  t.field("xOffset", &BulletGunEnemy::xOffset);
  t.field("yOffset", &BulletGunEnemy::yOffset);
}

void BulletGunEnemy::onStart() { world().destroy(&gameObject(), kLifetime); }

void BulletGunEnemy::onUpdate() {
  platform::GameObject* aimed = target.get();
  if (!aimed) return;
  const platform::Vec3 at = aimed->position();
  const platform::Vec3 aim(at.x + xOffset, at.y + yOffset, at.z);
  platform::GameObject& self = gameObject();
  const platform::Vec3 toAim = aim - self.position();
  if (glm::length(toAim) > 1e-5f) self.setRotation(glm::quatLookAtLH(glm::normalize(toAim), platform::Vec3(0, 1, 0)));
  self.setPosition(self.position() + self.forward() * (speedBullet * world().time().deltaTime));
}

void BulletGunEnemy::onTriggerStay(const platform::Collision& collision) {
  if (!collision.other || !collision.other->compareTag("mRunner")) return;
  if (auto* runner = collision.other->getComponent<Runner>()) runner->ExplodeEnemyGun();
  world().destroy(&gameObject());
}

}  // namespace game
