/*
 * Turns a camera component into frame data: matrices from its object's placement, and sky and fog
 * settings for the environment.
 */
#include "platform/gfx/Camera.h"

#include "platform/core/GameObject.h"
#include "platform/data/Reflect.h"
#include "platform/gfx/CameraMath.h"

namespace platform {

CameraView Camera::view(glm::ivec2 viewport) const {
  const GameObject& o = gameObject();
  const Vec3 eye = o.position();
  // The target is just a point ahead of the eye; passing the object's own up lets the view roll
  // with it.
  return makeCameraView(eye, eye + o.forward(), fieldOfView, viewport, nearClip, farClip, o.up());
}

void Camera::applyTo(Environment& environment) const {
  environment.skyTop = Vec3(skyTop);
  environment.skyHorizon = Vec3(skyHorizon);
  // Fog shares the horizon colour, so distant geometry fades into the sky.
  environment.fogColor = Vec3(skyHorizon);
  environment.fogStart = fogStart;
  environment.fogEnd = fogEnd;
}

PLATFORM_REGISTER_COMPONENT(Camera) {
  t.field("fieldOfView", &Camera::fieldOfView);
  t.field("nearClip", &Camera::nearClip);
  t.field("farClip", &Camera::farClip);
  t.field("skyTop", &Camera::skyTop);
  t.field("skyHorizon", &Camera::skyHorizon);
  t.field("fogStart", &Camera::fogStart);
  t.field("fogEnd", &Camera::fogEnd);
  t.check([](const Camera& c) -> std::string {
    if (c.fieldOfView <= 1.0f || c.fieldOfView >= 179.0f) return "fieldOfView must lie in (1, 179) degrees";
    // The perspective matrix divides by the clip range and needs a positive near distance.
    if (c.nearClip <= 0.0f || c.farClip <= c.nearClip) return "clip planes must satisfy 0 < nearClip < farClip";
    return "";
  });
}

}  // namespace platform
