/*
 * Builds left-handed camera matrices and projects world points to pixels with them.
 */
#include "platform/gfx/CameraMath.h"

#include <glm/gtc/matrix_transform.hpp>

namespace platform {

CameraView makeCameraView(glm::vec3 eye, glm::vec3 target, float fovYDegrees, glm::ivec2 viewport, float nearPlane,
                          float farPlane, glm::vec3 up) {
  CameraView c;
  c.position = eye;
  c.viewport = viewport;
  c.view = glm::lookAtLH(eye, target, up);
  // Clamping to 1 keeps the aspect ratio finite and positive for an empty viewport.
  const float aspect = float(std::max(viewport.x, 1)) / float(std::max(viewport.y, 1));
  c.projection = glm::perspectiveLH_NO(glm::radians(fovYDegrees), aspect, nearPlane, farPlane);
  return c;
}

std::optional<glm::vec2> worldToScreen(const CameraView& camera, glm::vec3 world) {
  const glm::vec4 clip = camera.viewProjection() * glm::vec4(world, 1.0f);
  // Here w is the depth in front of the eye; dividing by a negative one would mirror the point
  // onto the screen.
  if (clip.w <= 0.0f) return std::nullopt;
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  // Flips y: 1 maps to pixel row 0.
  return glm::vec2((ndc.x * 0.5f + 0.5f) * float(camera.viewport.x), (0.5f - ndc.y * 0.5f) * float(camera.viewport.y));
}

}  // namespace platform
