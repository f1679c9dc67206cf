#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <array>
#include <string>
#include <vector>

namespace platform {

inline constexpr int kMaxBones = 16;

struct Bone {
  std::string name;
  int parent = -1;     // index of an earlier bone, -1 for the root
  glm::vec3 joint{0};  // bind-pose joint position in model space
};

// Bones are ordered parents first, so one forward pass poses the whole tree.
struct Skeleton {
  std::vector<Bone> bones;
  int find(const std::string& name) const;
};

// Local joint rotations relative to the bind pose, plus a root offset for bobbing and jumps.
struct SkeletonPose {
  std::array<glm::quat, kMaxBones> rotations;
  glm::vec3 rootOffset{0.0f};
  SkeletonPose() { rotations.fill(glm::quat(1, 0, 0, 0)); }
};

SkeletonPose blendPoses(const SkeletonPose& from, const SkeletonPose& to, float weight);

// Skin matrix per bone (model space, bind pose undone), written to `out[0 .. bones.size())`.
void computeSkinMatrices(const Skeleton& skeleton, const SkeletonPose& pose, glm::mat4* out);

}  // namespace platform
