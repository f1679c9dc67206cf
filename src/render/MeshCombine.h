#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/gfx/GpuBuffer.h"
#include "platform/ui/ImmediateGui.h"

namespace game {

// Draws instanceCount copies of one mesh with a single instanced indirect draw a frame. The
// copies' positions live in a GPU buffer built on the CPU only when the count or the sub-mesh
// changes; a developer slider and the horizontal axis change the count at run time.
class MeshCombine : public platform::Component, public platform::GuiClient {
 public:
  static constexpr int kMinInstances = 1;
  static constexpr int kMaxInstances = 5000000;
  static constexpr float kAxisStep = 40000.0f;
  static constexpr size_t kPositionStride = 16;  // float4 x, y, z, w
  static constexpr float kBoundsSize = 300.0f;

  int instanceCount = 100000;
  std::string instanceMesh;      // a MeshLibrary name; empty for none
  std::string instanceMaterial;  // its shader reads "positionBuffer"
  int subMeshIndex = 0;
  int cachedInstanceCount = -1;
  int cachedSubMeshIndex = -1;
  std::array<uint32_t, 5> args{};
  platform::Ref<platform::GameObject> Parent_Runner;

  void onEnable() override;
  void onStart() override;
  void onUpdate() override;
  void onDisable() override;
  void onGui(platform::ImmediateGui& gui) override;

  // Fills `out` (count float4 elements) with the copies' positions, drawing from the game's
  // random source in the order the copies are built.
  static void fillPositions(std::span<float> out, size_t count);

  const platform::GpuBuffer* positionBuffer() const { return positionBuffer_.get(); }
  const platform::GpuBuffer* argsBuffer() const { return argsBuffer_.get(); }
  int64_t PositionBufferBytes() const;
  int64_t ArgsBufferBytes() const;
  int64_t PositionBufferCount() const;
  std::vector<int64_t> Args() const;

 private:
  void createArgsBuffer();
  void rebuildBuffers();
  void releaseBuffers();

  std::unique_ptr<platform::GpuBuffer> positionBuffer_;
  std::unique_ptr<platform::GpuBuffer> argsBuffer_;
  bool started_ = false;
};

}  // namespace game
