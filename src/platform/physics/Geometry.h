#pragma once
#include <glm/glm.hpp>

#include "platform/physics/CollisionWorld.h"

// Exact primitive tests on shapes placed in the world.
namespace platform::geometry {

struct Aabb {
  glm::vec3 min;
  glm::vec3 max;
};

struct WorldShape {
  ShapeType type = ShapeType::Sphere;
  glm::vec3 center{0.0f};  // capsule: midpoint of its segment
  glm::vec3 axes[3]{};     // box: unit axes in world space
  glm::vec3 half{0.0f};    // box: half extents along axes
  float radius = 0.0f;     // sphere and capsule
  glm::vec3 p0{0.0f};      // capsule segment ends
  glm::vec3 p1{0.0f};
};

WorldShape place(const ColliderShape& shape, const Pose& pose);
Aabb bounds(const WorldShape& shape);

// Touching counts as overlapping.
bool overlapsSphere(const WorldShape& shape, const glm::vec3& center, float radius);
bool overlap(const WorldShape& a, const WorldShape& b);

float segmentSegmentDistanceSq(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& q0, const glm::vec3& q1);
float segmentBoxDistanceSq(const glm::vec3& p0, const glm::vec3& p1, const WorldShape& box);
bool boxesOverlap(const WorldShape& a, const WorldShape& b);

}  // namespace platform::geometry
