#pragma once
#include <glm/glm.hpp>

#include <array>

namespace platform {

// The six clip planes of a view-projection matrix (OpenGL clip depth -w..w), normals inward.
class Frustum {
 public:
  explicit Frustum(const glm::mat4& viewProjection);
  // Inline: the planner asks it of every drawable each frame.
  bool intersectsSphere(glm::vec3 center, float radius) const {
    for (const glm::vec4& p : planes_)
      if (glm::dot(glm::vec3(p), center) + p.w < -radius) return false;
    return true;
  }

 private:
  std::array<glm::vec4, 6> planes_;
};

}  // namespace platform
