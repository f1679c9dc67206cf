#include "platform/gfx/MeshData.h"

#include <cassert>

namespace platform {

void MeshData::computeBounds() {
  if (vertices.empty()) {
    bounds = {};
    return;
  }
  // Per component, as glm::min/max choose, without their call per vector: combined decor
  // meshes have hundreds of thousands of vertices.
  glm::vec3 lo = vertices.front().position, hi = lo;
  for (const Vertex& v : vertices) {
    for (int i = 0; i < 3; ++i) {
      const float c = v.position[i];
      lo[i] = c < lo[i] ? c : lo[i];
      hi[i] = hi[i] < c ? c : hi[i];
    }
  }
  bounds.min = lo;
  bounds.max = hi;
}

SubMesh MeshData::subMesh(int index) const {
  assert(index >= 0 && index < subMeshCount() && "sub-mesh index out of range");
  if (subMeshes.empty()) return {0, uint32_t(indices.size()), 0};
  return subMeshes[size_t(index)];
}

}  // namespace platform
