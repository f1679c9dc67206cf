/*
 * Builds the low-poly figure and computes its poses from formulas instead of stored keyframes.
 * HumanBone values tie the parts together: makeHumanoid tags vertices with them, humanoidSkeleton
 * lists its joints in the same order, and sampleClip writes rotations at the same indices. For
 * animation, clipFromName gives the clip, clipCycleSeconds the length that turns time into a
 * phase, and sampleClip takes clip and phase. Nothing is kept between calls except the skeleton,
 * which is created once.
 */
#include "platform/gfx/Humanoid.h"

#include <glm/gtc/constants.hpp>

#include <cctype>
#include <cmath>

#include "platform/math/Math.h"
#include "platform/gfx/MeshBuilder.h"

namespace platform {
namespace {

// Joints in model space, the same space as the boxes and capsules below. These are the centre and
// +x (L) side; the R side is mirrored from them.
constexpr glm::vec3 kHips{0, 0.46f, 0}, kSpine{0, 0.5f, 0}, kNeck{0, 0.78f, 0};
constexpr glm::vec3 kShoulder{0.2f, 0.74f, 0}, kElbow{0.22f, 0.58f, 0};
constexpr glm::vec3 kHip{0.09f, 0.44f, 0}, kKnee{0.09f, 0.23f, 0};

glm::vec3 mirrored(glm::vec3 p) { return {-p.x, p.y, p.z}; }

int idx(HumanBone b) { return int(b); }

glm::quat rotX(float a) { return glm::angleAxis(a, glm::vec3(1, 0, 0)); }
glm::quat rotZ(float a) { return glm::angleAxis(a, glm::vec3(0, 0, 1)); }
glm::quat rotY(float a) { return glm::angleAxis(a, glm::vec3(0, 1, 0)); }

// Neighbouring segments overlap at the joint to cover the bend: the upper arm spans y 0.56 to
// 0.76, the lower arm 0.405 to 0.595, and the elbow sits at 0.58. Mirroring the centres is enough
// because each shape is symmetric in x.
void limbs(MeshBuilder& b, float side, HumanBone upperArm, HumanBone lowerArm, HumanBone upperLeg, HumanBone lowerLeg) {
  auto at = [side](glm::vec3 p) { return side > 0 ? p : mirrored(p); };
  const glm::vec4 body{1, 1, 1, 1};
  b.color(body).bone(idx(upperArm));
  b.capsule(at({0.21f, 0.66f, 0}), 0.055f, 0.2f, 6);
  b.bone(idx(lowerArm));
  b.capsule(at({0.22f, 0.5f, 0}), 0.05f, 0.19f, 6);
  b.bone(idx(upperLeg));
  b.capsule(at({0.09f, 0.335f, 0}), 0.07f, 0.24f, 6);
  b.bone(idx(lowerLeg));
  b.capsule(at({0.09f, 0.14f, 0}), 0.062f, 0.24f, 6);
  // A w of 0 keeps this colour instead of the material's. The sole stays on the lower leg's bone,
  // as there is no foot bone.
  b.color({0.2f, 0.2f, 0.24f, 0});
  b.box(at({0.09f, 0.025f, 0.025f}), {0.11f, 0.05f, 0.17f});
}
}  // namespace

const Skeleton& humanoidSkeleton() {
  // The order must match HumanBone, since parents and vertex bones are plain indices: LowerArm.R
  // is entry 6 and its parent 5 is UpperArm.R.
  static const Skeleton skeleton{{
      {"Hips", -1, kHips},
      {"Spine", 0, kSpine},
      {"Head", 1, kNeck},
      {"UpperArm.L", 1, kShoulder},
      {"LowerArm.L", 3, kElbow},
      {"UpperArm.R", 1, mirrored(kShoulder)},
      {"LowerArm.R", 5, mirrored(kElbow)},
      {"UpperLeg.L", 0, kHip},
      {"LowerLeg.L", 7, kKnee},
      {"UpperLeg.R", 0, mirrored(kHip)},
      {"LowerLeg.R", 9, mirrored(kKnee)},
  }};
  return skeleton;
}

MeshData makeHumanoid() {
  MeshBuilder b("Humanoid");
  b.color({1, 1, 1, 1}).bone(idx(HumanBone::Hips));
  b.box({0, 0.46f, 0}, {0.27f, 0.1f, 0.17f});
  b.bone(idx(HumanBone::Spine));
  b.box({0, 0.63f, 0}, {0.3f, 0.26f, 0.19f});
  b.box({0, 0.75f, 0}, {0.36f, 0.06f, 0.19f});
  b.bone(idx(HumanBone::Head));
  b.sphere({0, 0.9f, 0}, {0.135f, 0.14f, 0.13f}, 6, 10);
  // The Head bone is still set, so the eyes turn with the head; their boxes reach z 0.132, just
  // outside the head's surface.
  b.color({0.08f, 0.08f, 0.12f, 0});
  for (float side : {-1.0f, 1.0f}) b.box({side * 0.05f, 0.92f, 0.122f}, {0.035f, 0.05f, 0.02f});
  limbs(b, 1.0f, HumanBone::UpperArmL, HumanBone::LowerArmL, HumanBone::UpperLegL, HumanBone::LowerLegL);
  limbs(b, -1.0f, HumanBone::UpperArmR, HumanBone::LowerArmR, HumanBone::UpperLegR, HumanBone::LowerLegR);
  MeshData mesh = b.build();
  mesh.skeleton = &humanoidSkeleton();
  return mesh;
}

std::optional<Clip> clipFromName(std::string_view name) {
  // Suffixes must be given in lower case, as only the name is lowered. No word boundary is needed,
  // so "Twin" counts as Win.
  auto endsWith = [name](std::string_view suffix) {
    if (suffix.size() > name.size()) return false;
    const std::string_view tail = name.substr(name.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(tail[i])) != suffix[i]) return false;
    return true;
  };
  // No suffix ends another, so the last letter picks the one or two worth comparing (the renderer
  // asks for every figure in every frame).
  if (name.empty()) return std::nullopt;
  switch (std::tolower(static_cast<unsigned char>(name.back()))) {
    case 'e':
      if (endsWith("idle")) return Clip::Idle;
      if (endsWith("die")) return Clip::Die;
      break;
    case 'n':
      if (endsWith("run")) return Clip::Run;
      if (endsWith("win")) return Clip::Win;
      break;
    case 'k':
      if (endsWith("attack")) return Clip::Attack;
      break;
  }
  return std::nullopt;
}

float clipCycleSeconds(Clip clip) {
  switch (clip) {
    case Clip::Idle: return 2.0f;
    case Clip::Run: return 0.6f;
    case Clip::Attack: return 0.5f;
    case Clip::Win: return 0.8f;
    case Clip::Die: return 1.2f;
  }
  return 1.0f;
}

// Angles: negative x swings a limb forward (+z); positive z lifts the +x side's arm outward.
SkeletonPose sampleClip(Clip clip, float phase) {
  // Sine and cosine make the looping clips join up at phase 1. At phase 0.25, s is 1 and c is 0.
  const float s = std::sin(phase * kTau), c = std::cos(phase * kTau);
  SkeletonPose p;
  auto set = [&p](HumanBone b, glm::quat q) { p.rotations[size_t(idx(b))] = q; };
  switch (clip) {
    case Clip::Idle:
      set(HumanBone::Spine, rotX(0.03f * s));
      set(HumanBone::Head, rotX(-0.04f * s));
      set(HumanBone::UpperArmL, rotZ(0.12f + 0.03f * s));
      set(HumanBone::UpperArmR, rotZ(-0.12f - 0.03f * s));
      p.rootOffset.y = 0.005f * s;
      break;
    // Each arm swings against the leg on its own side: at phase 0.25 the left leg is forward and
    // the left arm back.
    case Clip::Run:
      set(HumanBone::Spine, rotX(0.18f));
      set(HumanBone::UpperLegL, rotX(-0.85f * s));
      set(HumanBone::UpperLegR, rotX(0.85f * s));
      set(HumanBone::LowerLegL, rotX(0.35f + 0.45f * std::max(0.0f, -c)));
      set(HumanBone::LowerLegR, rotX(0.35f + 0.45f * std::max(0.0f, c)));
      set(HumanBone::UpperArmL, rotX(0.8f * s) * rotZ(0.1f));
      set(HumanBone::UpperArmR, rotX(-0.8f * s) * rotZ(-0.1f));
      set(HumanBone::LowerArmL, rotX(-1.1f));
      set(HumanBone::LowerArmR, rotX(-1.1f));
      // The absolute value lifts the body twice per cycle, at phases 0.25 and 0.75, when the legs
      // are furthest apart.
      p.rootOffset.y = 0.035f * std::abs(s);
      break;
    // Clamping s and -s at zero gives the left arm the first half of the cycle and the right arm
    // the second, while the other holds at -1.5, nearly level.
    case Clip::Attack:
      set(HumanBone::Spine, rotX(0.25f) * rotY(0.35f * s));
      set(HumanBone::UpperArmL, rotX(-1.5f + 0.6f * std::max(0.0f, s)));
      set(HumanBone::UpperArmR, rotX(-1.5f + 0.6f * std::max(0.0f, -s)));
      set(HumanBone::LowerArmL, rotX(-0.9f * std::max(0.0f, s)));
      set(HumanBone::LowerArmR, rotX(-0.9f * std::max(0.0f, -s)));
      set(HumanBone::UpperLegL, rotX(-0.4f));
      set(HumanBone::UpperLegR, rotX(0.3f));
      set(HumanBone::LowerLegL, rotX(0.4f));
      set(HumanBone::LowerLegR, rotX(0.2f));
      break;
    case Clip::Win:
      set(HumanBone::UpperArmL, rotZ(2.5f + 0.3f * s));
      set(HumanBone::UpperArmR, rotZ(-2.5f - 0.3f * s));
      set(HumanBone::LowerArmL, rotZ(0.3f * c));
      set(HumanBone::LowerArmR, rotZ(-0.3f * c));
      set(HumanBone::Head, rotX(-0.2f));
      set(HumanBone::UpperLegL, rotX(-0.3f * std::max(0.0f, s)));
      set(HumanBone::UpperLegR, rotX(-0.3f * std::max(0.0f, s)));
      set(HumanBone::LowerLegL, rotX(0.6f * std::max(0.0f, s)));
      set(HumanBone::LowerLegR, rotX(0.6f * std::max(0.0f, s)));
      // A hop in the first half of the cycle, with the knees tucked by the same clamped sine; the
      // second half stays on the ground.
      p.rootOffset.y = 0.12f * std::max(0.0f, s);
      break;
    // The only clip that doesn't loop: from phase 1 on it holds the final pose. Turning the root
    // bone by -1.45 (about 83 degrees) lays the whole figure on its back, and the offset brings
    // the hips from 0.46 down to 0.12.
    case Clip::Die: {
      const float fall = glm::smoothstep(0.0f, 1.0f, std::min(phase, 1.0f));
      set(HumanBone::Hips, rotX(-1.45f * fall));
      set(HumanBone::UpperArmL, rotZ(1.2f * fall));
      set(HumanBone::UpperArmR, rotZ(-1.2f * fall));
      p.rootOffset.y = -0.34f * fall;
      break;
    }
  }
  return p;
}

}  // namespace platform
