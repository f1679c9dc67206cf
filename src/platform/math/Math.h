#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr float kTau = 6.2831855f;  // a whole turn in radians

inline Quat quatFromEulerDegrees(const Vec3& degrees) { return Quat(glm::radians(degrees)); }
inline Vec3 eulerDegrees(const Quat& q) { return glm::degrees(glm::eulerAngles(q)); }

// `from` moved straight towards `to` by at most maxStep.
inline Vec3 moveTowards(const Vec3& from, const Vec3& to, float maxStep) {
  const Vec3 d = to - from;
  const float length = glm::length(d);
  return length <= maxStep || length == 0.0f ? to : from + d / length * maxStep;
}

}  // namespace platform
