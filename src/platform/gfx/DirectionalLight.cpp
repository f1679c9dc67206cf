/*
 * Copies the light's direction and colours into the frame's environment, and registers its fields
 * with a check against negative intensity.
 */
#include "platform/gfx/DirectionalLight.h"

#include "platform/core/GameObject.h"
#include "platform/data/Reflect.h"

namespace platform {

void DirectionalLight::applyTo(Environment& environment) const {
  environment.lightDirection = gameObject().forward();
  // Intensity scales the direct light only; ambient is passed on as set.
  environment.lightColor = Vec3(color) * intensity;
  environment.ambient = Vec3(ambient);
}

PLATFORM_REGISTER_COMPONENT(DirectionalLight) {
  t.field("color", &DirectionalLight::color);
  t.field("intensity", &DirectionalLight::intensity);
  t.field("ambient", &DirectionalLight::ambient);
  t.check([](const DirectionalLight& l) { return l.intensity < 0.0f ? "intensity must not be negative" : ""; });
}

}  // namespace platform
