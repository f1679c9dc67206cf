/*
 * Eases the camera's unshaken position toward a point offset from the target, aims it from there,
 * and registers its settings by name.
 */
#include "platform/gfx/CameraFollow.h"

#include "platform/data/Reflect.h"

namespace platform {

void CameraFollow::follow(float dt) {
  GameObject* t = target.get();
  if (!t) return;
  Vec3 anchor = t->position();
  anchor.x *= followSideways;
  const float reach = glm::length(offset);
  // Only the offset's length grows, not its direction: (0, 10, -10) with a pullBack of 14.14
  // becomes about (0, 20, -20).
  const Vec3 wanted = anchor + (reach > 1e-4f ? offset * ((reach + pullBack) / reach) : offset);
  const float share = (!placed_ || smoothing <= 0.0f || dt <= 0.0f) ? 1.0f : 1.0f - std::exp(-smoothing * dt);
  GameObject& self = gameObject();
  // The previous call's shake comes off first, or it would leak into the smoothing and build up.
  const Vec3 eye = glm::mix(self.position() - shaken_, wanted, share);
  self.setPosition(eye + shake);
  shaken_ = shake;
  const Vec3 look = anchor + lookAhead - eye;
  if (glm::length(look) > 1e-4f) self.setRotation(glm::quatLookAtLH(glm::normalize(look), Vec3(0, 1, 0)));
  placed_ = true;
}

PLATFORM_REGISTER_COMPONENT(CameraFollow) {
  t.field("target", &CameraFollow::target);
  t.field("offset", &CameraFollow::offset);
  t.field("lookAhead", &CameraFollow::lookAhead);
  t.field("followSideways", &CameraFollow::followSideways);
  t.field("smoothing", &CameraFollow::smoothing);
  t.field("pullBack", &CameraFollow::pullBack);
  t.check([](const CameraFollow& c) { return c.smoothing < 0.0f ? "smoothing must not be negative" : ""; });
}

}  // namespace platform
