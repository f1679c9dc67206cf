/*
 * Turns collider shapes plus object poses into world-space boxes, spheres and capsules, then
 * answers whether two of them touch. place() must come first: it bakes scale and rotation into a
 * WorldShape, and the tests read only the fields that belong to its type. overlap() picks the test
 * for a pair: spheres and capsules compare a squared distance with a squared reach, which saves
 * the square roots, while two boxes use separating axes. Nothing here keeps state between calls.
 */
#include "platform/physics/Geometry.h"

#include <algorithm>

#include <cmath>

namespace platform::geometry {
namespace {

constexpr float kParallelEpsilon = 1e-6f;
constexpr int kSegmentSearchSteps = 40;

float pointSegmentDistanceSq(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 ab = b - a;
  const float lengthSq = glm::dot(ab, ab);
  // A segment of zero length, such as a capsule squashed to a sphere, would divide by zero; t = 0
  // measures to a instead.
  const float t = lengthSq > 0.0f ? std::clamp(glm::dot(p - a, ab) / lengthSq, 0.0f, 1.0f) : 0.0f;
  const glm::vec3 d = p - (a + ab * t);
  return glm::dot(d, d);
}

float pointBoxDistanceSq(const glm::vec3& p, const WorldShape& box) {
  const glm::vec3 d = p - box.center;
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float local = glm::dot(d, box.axes[i]);
    // Only the part beyond the box's faces counts, so a point inside yields 0. With half = 1, a
    // local coordinate of 1.5 on one axis and 0.3 on another adds 0.25 and nothing.
    const float excess = std::abs(local) - box.half[i];
    if (excess > 0.0f) sum += excess * excess;
  }
  return sum;
}

bool capsulesOverlap(const WorldShape& a, const WorldShape& b) {
  const float reach = a.radius + b.radius;
  return segmentSegmentDistanceSq(a.p0, a.p1, b.p0, b.p1) <= reach * reach;
}

bool capsuleBoxOverlap(const WorldShape& capsule, const WorldShape& box) {
  return segmentBoxDistanceSq(capsule.p0, capsule.p1, box) <= capsule.radius * capsule.radius;
}

}  // namespace

WorldShape place(const ColliderShape& shape, const Pose& pose) {
  // Sizes use the absolute scale so that a mirrored object keeps positive extents, while the
  // centre offset below uses the signed scale and is mirrored with the object.
  const glm::vec3 s = glm::abs(pose.scale);
  const glm::mat3 rotation = glm::mat3_cast(pose.rotation);
  WorldShape out;
  out.type = shape.type;
  out.center = pose.position + rotation * (pose.scale * shape.center);
  // The columns of the rotation matrix are the rotated unit axes. They are set for every type
  // because the capsule case builds its segment from axes[1].
  for (int i = 0; i < 3; ++i) out.axes[i] = rotation[i];
  switch (shape.type) {
    case ShapeType::Box: out.half = shape.halfExtents * s; break;
    case ShapeType::Sphere: out.radius = shape.radius * std::max({s.x, s.y, s.z}); break;
    case ShapeType::Capsule: {
      out.radius = shape.radius * std::max(s.x, s.z);
      // The height includes both round caps. Height 2 and radius 0.5 at scale 1 leave a half
      // segment of 0.5; at y scale 3 it becomes 2.5. When the caps use up the whole height the
      // segment shrinks to a point and the capsule acts as a sphere.
      const float halfSegment = std::max(0.0f, shape.height * s.y * 0.5f - out.radius);
      out.p0 = out.center - out.axes[1] * halfSegment;
      out.p1 = out.center + out.axes[1] * halfSegment;
      break;
    }
  }
  return out;
}

Aabb bounds(const WorldShape& shape) {
  glm::vec3 extent(shape.radius);
  switch (shape.type) {
    case ShapeType::Box:
      extent = glm::vec3(0.0f);
      // Sums how far each box axis reaches along the world axes. A box with half extents of 1
      // turned 45 degrees about y reaches 0.707 + 0.707 = 1.414 along x and z, but still 1 along
      // y.
      for (int i = 0; i < 3; ++i) extent += glm::abs(shape.axes[i]) * shape.half[i];
      break;
    case ShapeType::Sphere: break;
    case ShapeType::Capsule: extent += glm::abs(shape.p1 - shape.p0) * 0.5f; break;
  }
  return {shape.center - extent, shape.center + extent};
}

bool overlapsSphere(const WorldShape& shape, const glm::vec3& center, float radius) {
  const float rSq = radius * radius;
  switch (shape.type) {
    case ShapeType::Box: return pointBoxDistanceSq(center, shape) <= rSq;
    case ShapeType::Sphere: {
      const glm::vec3 d = center - shape.center;
      const float reach = radius + shape.radius;
      return glm::dot(d, d) <= reach * reach;
    }
    case ShapeType::Capsule: {
      const float reach = radius + shape.radius;
      return pointSegmentDistanceSq(center, shape.p0, shape.p1) <= reach * reach;
    }
  }
  return false;
}

bool overlap(const WorldShape& a, const WorldShape& b) {
  // The order matters: once both sphere cases are gone only capsules and boxes remain, so the
  // capsule-box calls can pass the capsule first and the last line can assume two boxes.
  if (a.type == ShapeType::Sphere) return overlapsSphere(b, a.center, a.radius);
  if (b.type == ShapeType::Sphere) return overlapsSphere(a, b.center, b.radius);
  if (a.type == ShapeType::Capsule && b.type == ShapeType::Capsule) return capsulesOverlap(a, b);
  if (a.type == ShapeType::Capsule) return capsuleBoxOverlap(a, b);
  if (b.type == ShapeType::Capsule) return capsuleBoxOverlap(b, a);
  return boxesOverlap(a, b);
}

// Finds the closest points p0 + d1 * s and q0 + d2 * t with s and t kept in 0 to 1. Segments whose
// squared length is at most kParallelEpsilon are treated as points, which keeps a and e out of the
// divisions below when they are near zero.
float segmentSegmentDistanceSq(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& q0, const glm::vec3& q1) {
  const glm::vec3 d1 = p1 - p0;
  const glm::vec3 d2 = q1 - q0;
  const glm::vec3 r = p0 - q0;
  const float a = glm::dot(d1, d1);
  const float e = glm::dot(d2, d2);
  const float f = glm::dot(d2, r);
  float s = 0.0f;
  float t = 0.0f;
  if (a <= kParallelEpsilon && e <= kParallelEpsilon) {
    return glm::dot(r, r);
  }
  if (a <= kParallelEpsilon) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= kParallelEpsilon) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2);
      const float denom = a * e - b * b;
      // denom equals a * e times the squared sine of the angle between the segments, so the
      // threshold is relative to their lengths. For nearly parallel segments s starts at 0, and
      // the steps below still find a matching t.
      s = denom > kParallelEpsilon * a * e ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      // The closest point on the second line lies past an end of its segment, so t is pinned to
      // that end and s is solved again for it; keeping the old s could overstate the distance.
      if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  const glm::vec3 d = (p0 + d1 * s) - (q0 + d2 * t);
  return glm::dot(d, d);
}

// The squared distance to a convex set is convex along a segment, so a golden-section search
// finds its minimum.
float segmentBoxDistanceSq(const glm::vec3& p0, const glm::vec3& p1, const WorldShape& box) {
  const glm::vec3 dir = p1 - p0;
  auto at = [&](float t) { return pointBoxDistanceSq(p0 + dir * t, box); };
  constexpr float kInvPhi = 0.6180339887f;
  float lo = 0.0f;
  float hi = 1.0f;
  float x1 = hi - kInvPhi;
  float x2 = lo + kInvPhi;
  float f1 = at(x1);
  float f2 = at(x2);
  // Each step keeps 0.618 of the interval, so 40 steps leave about 4e-9 of it. A sample of 0 lies
  // in the box and cannot be improved, so the search stops early.
  for (int i = 0; i < kSegmentSearchSteps && f1 > 0.0f && f2 > 0.0f; ++i) {
    // The minimum cannot lie beyond the worse sample, so that end is cut off. The golden ratio
    // lets the surviving sample serve again, for one new evaluation per step: from samples 0.382
    // and 0.618, hi becomes 0.618, x2 becomes 0.382 and only x1 = 0.236 is new.
    if (f1 < f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - kInvPhi * (hi - lo);
      f1 = at(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + kInvPhi * (hi - lo);
      f2 = at(x2);
    }
  }
  // The search only samples between the ends, so both ends are measured too, in case the closest
  // point is one of them.
  return std::min({f1, f2, at(0.0f), at(1.0f)});
}

// Separating-axis test over the 15 candidate axes of two oriented boxes.
bool boxesOverlap(const WorldShape& a, const WorldShape& b) {
  float r[3][3];
  float absR[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r[i][j] = glm::dot(a.axes[i], b.axes[j]);
      // Parallel edges give a cross product near zero, where rounding alone could look like a gap.
      // The padding widens the reach slightly, so doubtful cases count as overlapping.
      absR[i][j] = std::abs(r[i][j]) + kParallelEpsilon;
    }
  }
  const glm::vec3 d = b.center - a.center;
  const float t[3] = {glm::dot(d, a.axes[0]), glm::dot(d, a.axes[1]), glm::dot(d, a.axes[2])};
  for (int i = 0; i < 3; ++i) {
    const float rb = b.half[0] * absR[i][0] + b.half[1] * absR[i][1] + b.half[2] * absR[i][2];
    if (std::abs(t[i]) > a.half[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = a.half[0] * absR[0][j] + a.half[1] * absR[1][j] + a.half[2] * absR[2][j];
    // The centre offset along b's axis j, computed from its components in a's frame.
    const float dist = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::abs(dist) > ra + b.half[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3;
    const int i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3;
      const int j2 = (j + 2) % 3;
      const float ra = a.half[i1] * absR[i2][j] + a.half[i2] * absR[i1][j];
      const float rb = b.half[j1] * absR[i][j2] + b.half[j2] * absR[i][j1];
      // The axis is the cross product of a's axis i and b's axis j. For i = j = 0 the offset along
      // it is t[2] * r[1][0] - t[1] * r[2][0]. The axis is not normalised, which is fine because
      // both sides of the comparison scale with its length.
      if (std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return false;
    }
  }
  return true;
}

}  // namespace platform::geometry
