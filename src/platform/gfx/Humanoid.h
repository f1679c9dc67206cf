#pragma once
#include <optional>
#include <string_view>

#include "platform/anim/Skeleton.h"
#include "platform/gfx/MeshData.h"

namespace platform {

// The low-poly figure used by runners, enemies and the boss: 1 unit tall, feet at y = 0,
// facing +z. The body takes the material colour; eyes and soles keep their own.
enum class HumanBone : int {
  Hips,
  Spine,
  Head,
  UpperArmL,
  LowerArmL,
  UpperArmR,
  LowerArmR,
  UpperLegL,
  LowerLegL,
  UpperLegR,
  LowerLegR,
  Count
};

const Skeleton& humanoidSkeleton();
MeshData makeHumanoid();

// Procedural clips of the humanoid, each over a phase in [0, 1): the looping ones repeat, Die
// ends lying on the ground.
enum class Clip : uint8_t { Idle, Run, Attack, Win, Die };

// By the end of the name, ignoring case: "Run" and "BossRun" are both Run.
std::optional<Clip> clipFromName(std::string_view name);
// Seconds one cycle of the clip lasts at speed 1.
float clipCycleSeconds(Clip clip);
SkeletonPose sampleClip(Clip clip, float phase);

}  // namespace platform
