/*
 * Derives a mesh's bounds from its vertices and resolves a sub-mesh number to an index range.
 */
#include "platform/gfx/MeshData.h"

#include <cassert>

namespace platform {

void MeshData::computeBounds() {
  if (vertices.empty()) {
    bounds = {};
    return;
  }
  // Starting from a real vertex keeps the origin out of the box when the mesh lies away from it.
  bounds.min = bounds.max = vertices.front().position;
  for (const Vertex& v : vertices) {
    bounds.min = glm::min(bounds.min, v.position);
    bounds.max = glm::max(bounds.max, v.position);
  }
}

SubMesh MeshData::subMesh(int index) const {
  assert(index >= 0 && index < subMeshCount() && "sub-mesh index out of range");
  if (subMeshes.empty()) return {0, uint32_t(indices.size()), 0};
  return subMeshes[size_t(index)];
}

}  // namespace platform
