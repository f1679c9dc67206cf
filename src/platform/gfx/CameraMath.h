#pragma once
#include <glm/glm.hpp>

#include <optional>

#include "platform/gfx/DrawList.h"

namespace platform {

// A perspective camera for the game's world: looking down +z, +x is to the right of the
// screen (the road's left-right steering matches the finger), y up.
CameraView makeCameraView(glm::vec3 eye, glm::vec3 target, float fovYDegrees, glm::ivec2 viewport, float nearPlane,
                          float farPlane, glm::vec3 up = {0, 1, 0});

// Pixel position (origin top-left) of a world point, empty when it is behind the camera.
std::optional<glm::vec2> worldToScreen(const CameraView& camera, glm::vec3 world);

}  // namespace platform
