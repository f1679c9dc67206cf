/*
 * Keeps two GPU buffers, one with a position per copy and one with the arguments of an indirect
 * draw, and issues that draw every frame the mesh and material can be found. The input axis and
 * the slider only change instanceCount; onUpdate compares it and the sub-mesh with their cached
 * values and calls rebuildBuffers on a difference. The argument buffer must exist before
 * rebuildBuffers runs, which onStart and onEnable see to. Disabling releases both buffers, and
 * enabling again recreates them.
 */
#include "render/MeshCombine.h"

#include <algorithm>

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/core/Parallel.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/gfx/Material.h"
#include "platform/gfx/MeshLibrary.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/gfx/RenderSystem.h"
#include "platform/math/Math.h"
#include "platform/ui/ImmediateGuiSystem.h"

namespace game {
namespace {
constexpr float kMinDistance = 20.0f, kMaxDistance = 100.0f;
// Must equal the number of draws in the loop of fillPositions, the discarded one included;
// otherwise the parts would start at the wrong places in the sequence.
constexpr uint64_t kDrawsPerCopy = 3;
// Large enough that a worker thread's start is a small part of its work.
constexpr size_t kCopiesPerPart = 16384;
}  // namespace

PLATFORM_REGISTER_COMPONENT(MeshCombine) {
  t.field("instanceCount", &MeshCombine::instanceCount);
  t.field("instanceMesh", &MeshCombine::instanceMesh);
  t.field("instanceMaterial", &MeshCombine::instanceMaterial);
  t.field("subMeshIndex", &MeshCombine::subMeshIndex);
  t.field("cachedInstanceCount", &MeshCombine::cachedInstanceCount);
  t.field("cachedSubMeshIndex", &MeshCombine::cachedSubMeshIndex);
  t.method("Args", &MeshCombine::Args);
  t.field("Parent_Runner", &MeshCombine::Parent_Runner);
  t.method("PositionBufferBytes", &MeshCombine::PositionBufferBytes);
  t.method("PositionBufferCount", &MeshCombine::PositionBufferCount);
  t.method("ArgsBufferBytes", &MeshCombine::ArgsBufferBytes);
  t.check([](const MeshCombine& c) -> std::string {
    if (c.instanceCount < MeshCombine::kMinInstances || c.instanceCount > MeshCombine::kMaxInstances)
      return "instanceCount must be in [1, 5000000]";
    // A skinned mesh is drawn in its bind pose.
    if (!c.instanceMesh.empty() && platform::MeshLibrary::shared().find(c.instanceMesh) < 0)
      return "unknown instanceMesh \"" + c.instanceMesh + "\"";
    return platform::checkMaterialName(c.world(), c.instanceMaterial);
  });
}

void MeshCombine::fillPositions(std::span<float> out, size_t count) {
  // Three draws a copy: each part starts where the serial sequence would be at its first copy,
  // so the positions and the source afterwards are the same as drawing one copy after another.
  const platform::RandomStream start = platform::Random::stream();
  // Works out where the shared source has to stand once the copies are done, without waiting for
  // the parts: 100000 copies move it on by 300000 draws.
  platform::RandomStream after = start;
  after.skip(uint64_t(count) * kDrawsPerCopy);
  platform::parallelFor(count, kCopiesPerPart, [&](size_t begin, size_t end) {
    platform::RandomStream random = start;
    // A part beginning at copy 16384 skips 49152 draws, so the result does not depend on how the
    // work is split.
    random.skip(uint64_t(begin) * kDrawsPerCopy);
    // Each copy owns four floats, so parts write to separate stretches of the buffer and need no
    // lock.
    float* p = out.data() + begin * 4;
    for (size_t i = begin; i < end; ++i, p += 4) {
      const float angle = random.range(0.0f, platform::kTau);
      const float distance = random.range(kMinDistance, kMaxDistance);
      (void)random.next();  // the third draw, in [-2, 2], is not used
      // Only z varies, so the copies lie on one line: distance 50 gives z = 50 at angle 0 and z =
      // -50 at half a turn.
      p[0] = 0.0f;
      p[1] = 0.0f;
      p[2] = distance * std::cos(angle);
      p[3] = 1.0f;
    }
  });
  platform::Random::resume(after);
}

// Holds a single element with the five 32-bit arguments, 20 bytes. The contents are written later
// by rebuildBuffers.
void MeshCombine::createArgsBuffer() {
  argsBuffer_ = std::make_unique<platform::GpuBuffer>(platform::GpuBufferKind::IndirectArguments, 1,
                                                      sizeof(uint32_t) * args.size());
}

void MeshCombine::rebuildBuffers() {
  const platform::MeshLibrary& meshes = platform::MeshLibrary::shared();
  const int mesh = instanceMesh.empty() ? -1 : meshes.find(instanceMesh);
  // The clamped value goes back into the field and is cached below, so an index out of range
  // causes one rebuild and not one per frame. With 2 sub-meshes, 5 becomes 1.
  if (mesh >= 0) subMeshIndex = std::clamp(subMeshIndex, 0, meshes.get(mesh).subMeshCount() - 1);

  const size_t count = size_t(std::max(instanceCount, 0));
  // The render system is told to forget the buffer while its old contents are still in place,
  // before the reset below.
  if (auto* renders = world().system<platform::RenderSystem>(); renders && positionBuffer_)
    renders->forgetBuffer(*positionBuffer_);
  if (positionBuffer_) {
    positionBuffer_->reset(platform::GpuBufferKind::Structured, count, kPositionStride);
  } else {
    positionBuffer_ =
        std::make_unique<platform::GpuBuffer>(platform::GpuBufferKind::Structured, count, kPositionStride);
  }
  fillPositions(positionBuffer_->elements<float>(), count);
  // Called after the fill, because fillPositions writes straight into the buffer's elements.
  positionBuffer_->changed();

  if (mesh >= 0) {
    const platform::SubMesh sub = meshes.get(mesh).subMesh(subMeshIndex);
    // The order is fixed by indexed indirect drawing: index count, instance count, first index,
    // base vertex, first instance.
    args = {sub.indexCount, uint32_t(instanceCount), sub.indexStart, uint32_t(sub.baseVertex), 0};
  } else {
    // Without a mesh the arguments ask for no indices and no copies.
    args = {0, 0, 0, 0, 0};
  }
  argsBuffer_->setData(args.data(), sizeof(uint32_t) * args.size());
  cachedInstanceCount = instanceCount;
  cachedSubMeshIndex = subMeshIndex;
}

void MeshCombine::releaseBuffers() {
  // The render system has to forget the buffers first, since the resets below destroy the objects
  // it is handed here.
  if (auto* renders = world().system<platform::RenderSystem>()) {
    if (positionBuffer_) renders->forgetBuffer(*positionBuffer_);
    if (argsBuffer_) renders->forgetBuffer(*argsBuffer_);
  }
  positionBuffer_.reset();
  argsBuffer_.reset();
  // No permitted instance count equals -1, so the cache cannot pass for current once the buffers
  // are gone.
  cachedInstanceCount = -1;
  cachedSubMeshIndex = -1;
}

// On the first enable started_ is still false, so building the buffers is left to onStart.
void MeshCombine::onEnable() {
  platform::ImmediateGuiSystem::of(world()).add(this);
  // Enabled again after a disable released both buffers: build them anew before any draw.
  if (started_ && !argsBuffer_) {
    createArgsBuffer();
    rebuildBuffers();
  }
}

void MeshCombine::onStart() {
  started_ = true;
  if (!argsBuffer_) createArgsBuffer();
  rebuildBuffers();
}

void MeshCombine::onDisable() {
  if (auto* gui = world().system<platform::ImmediateGuiSystem>()) gui->remove(this);
  releaseBuffers();
}

void MeshCombine::onUpdate() {
  // Runs before the input is read, so a count changed below or in onGui reaches the buffers on the
  // next update, and this frame draws with arguments and positions that agree.
  if (instanceCount != cachedInstanceCount || subMeshIndex != cachedSubMeshIndex) rebuildBuffers();

  const platform::Input& input = world().input();
  if (input.getAxisRaw() != 0.0f) {
    // The step is per frame at full deflection: 100000 with the axis at 0.5 becomes 120000, and
    // 30000 at -1 is held at 1. Counts up to 5000000 are exact in a float.
    const float wanted = float(instanceCount) + input.getAxis() * kAxisStep;
    instanceCount = int(std::clamp(wanted, float(kMinInstances), float(kMaxInstances)));
  }

  auto* renders = world().system<platform::RenderSystem>();
  if (!renders) return;
  const int mesh = instanceMesh.empty() ? -1 : platform::MeshLibrary::shared().find(instanceMesh);
  const int material = renders->materials().find(instanceMaterial);
  if (mesh < 0 || material < 0) return;
  // Only the centre of the draw's bounds comes from here; the positions in the buffer are not
  // rebuilt when the object moves.
  const platform::Vec3 center = Parent_Runner ? Parent_Runner->position() : gameObject().position();
  renders->drawMeshInstancedIndirect(mesh, subMeshIndex, material, center, platform::Vec3(kBoundsSize), *argsBuffer_,
                                     *positionBuffer_);
}

void MeshCombine::onGui(platform::ImmediateGui& gui) {
  // The prefix takes 16 characters and leaves 31 for the number; an int needs at most 11, so the
  // conversion always fits and nothing is allocated for the text.
  char text[48] = "Instance Count: ";
  const size_t prefix = std::strlen(text);
  const auto end = std::to_chars(text + prefix, text + sizeof(text) - 1, instanceCount).ptr;
  gui.label({265, 25, 200, 30}, std::string_view(text, size_t(end - text)));
  // The slider only writes the count when the player moves it: written on every pass, its
  // range would hold the count at 1000 and undo the axis at once.
  float value = float(instanceCount);
  if (gui.horizontalSlider({25, 20, 200, 30}, value, 1.0f, 1000.0f)) instanceCount = int(value);
}

// These readers give 0 while the buffers are absent, as before the first start or after a disable.
// Args still returns the last values, because releaseBuffers leaves the array alone.
int64_t MeshCombine::PositionBufferBytes() const { return positionBuffer_ ? int64_t(positionBuffer_->sizeBytes()) : 0; }
int64_t MeshCombine::PositionBufferCount() const { return positionBuffer_ ? int64_t(positionBuffer_->count()) : 0; }
std::vector<int64_t> MeshCombine::Args() const { return {args.begin(), args.end()}; }
int64_t MeshCombine::ArgsBufferBytes() const { return argsBuffer_ ? int64_t(argsBuffer_->sizeBytes()) : 0; }

}  // namespace game
