/*
 * Finds bones by name, blends two poses and turns a pose into the matrices that carry skin
 * vertices from the bind pose to the posed one.
 */
#include "platform/anim/Skeleton.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cassert>

namespace platform {

int Skeleton::find(const std::string& name) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return int(i);
  return -1;
}

SkeletonPose blendPoses(const SkeletonPose& from, const SkeletonPose& to, float weight) {
  SkeletonPose out;
  for (size_t i = 0; i < out.rotations.size(); ++i)
    out.rotations[i] = glm::slerp(from.rotations[i], to.rotations[i], weight);
  out.rootOffset = glm::mix(from.rootOffset, to.rootOffset, weight);
  return out;
}

void computeSkinMatrices(const Skeleton& skeleton, const SkeletonPose& pose, glm::mat4* out) {
  assert(skeleton.bones.size() <= size_t(kMaxBones) && "skeleton has more bones than a palette holds");
  std::array<glm::mat4, kMaxBones> world;
  for (size_t i = 0; i < skeleton.bones.size(); ++i) {
    const Bone& bone = skeleton.bones[i];
    assert(bone.parent < int(i) && "bones must be ordered parents first");
    // Joints are in model space, so a child's offset is the difference: a parent at y 1.0 and a
    // child at 1.5 give 0.5. Only a root adds rootOffset; the others inherit it through their
    // parent's matrix.
    const glm::mat4 local =
        bone.parent < 0 ? glm::translate(glm::mat4(1.0f), bone.joint + pose.rootOffset)
                        : glm::translate(glm::mat4(1.0f), bone.joint - skeleton.bones[size_t(bone.parent)].joint);
    const glm::mat4 parent = bone.parent < 0 ? glm::mat4(1.0f) : world[size_t(bone.parent)];
    world[i] = parent * local * glm::mat4_cast(pose.rotations[i]);
    // Moves the joint to the origin first, so the rotation turns about the joint. With no rotation
    // and no root offset the result is the identity.
    out[i] = world[i] * glm::translate(glm::mat4(1.0f), -bone.joint);
  }
}

}  // namespace platform
