#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/type_precision.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One vertex of every mesh. `color.a` is the tint mask: 1 takes the material colour, 0 keeps the
// vertex colour (a road's painted stripes, a saw's steel teeth).
struct Vertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec4 color{1.0f};
  glm::vec2 uv{0.0f};
  glm::u8vec4 bones{0};
  glm::vec4 weights{1.0f, 0.0f, 0.0f, 0.0f};
};

struct Bounds {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  glm::vec3 center() const { return (min + max) * 0.5f; }
  float radius() const { return glm::length(max - min) * 0.5f; }
};

struct Skeleton;

// A range of a mesh's indices drawn with one material.
struct SubMesh {
  uint32_t indexStart = 0;
  uint32_t indexCount = 0;
  int32_t baseVertex = 0;
};

struct MeshData {
  std::string name;
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  bool skinned = false;
  const Skeleton* skeleton = nullptr;  // set on skinned meshes; shared, never owned
  Bounds bounds;
  // Empty: one sub-mesh covering every index.
  std::vector<SubMesh> subMeshes;
  // Model-to-bone matrices of a combined skinned mesh, one per skeleton bone; the skinning
  // itself undoes the bind pose from the skeleton's joints.
  std::vector<glm::mat4> bindPoses;

  size_t triangleCount() const { return indices.size() / 3; }
  int subMeshCount() const { return subMeshes.empty() ? 1 : int(subMeshes.size()); }
  // `index` must be in [0, subMeshCount()).
  SubMesh subMesh(int index) const;
  void computeBounds();
};

}  // namespace platform
