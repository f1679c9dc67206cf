#pragma once
#include <glm/glm.hpp>

#include <array>

namespace platform {

// The six clip planes of a view-projection matrix (OpenGL clip depth -w..w), normals inward.
class Frustum {
 public:
  explicit Frustum(const glm::mat4& viewProjection);
  bool intersectsSphere(glm::vec3 center, float radius) const;

 private:
  std::array<glm::vec4, 6> planes_;
};

}  // namespace platform
