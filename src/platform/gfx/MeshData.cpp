#include "platform/gfx/MeshData.h"

namespace platform {

void MeshData::computeBounds() {
  if (vertices.empty()) {
    bounds = {};
    return;
  }
  bounds.min = bounds.max = vertices.front().position;
  for (const Vertex& v : vertices) {
    bounds.min = glm::min(bounds.min, v.position);
    bounds.max = glm::max(bounds.max, v.position);
  }
}

}  // namespace platform
