#pragma once
#include <glm/glm.hpp>

#include <optional>
#include <span>

#include "platform/gfx/MeshData.h"

namespace platform {

// One part of a combined mesh: a sub-mesh of a source mesh placed by `transform`.
struct CombinePart {
  const MeshData* mesh = nullptr;
  glm::mat4 transform{1.0f};
  int subMesh = 0;
  // Bakes a material colour into the vertex colours (where the vertex takes the tint) and marks
  // every vertex as keeping its colour, so parts of different colours share one material.
  std::optional<glm::vec4> bakeColor;
};

// Appends the parts to `out` in order. With `mergeSubMeshes` the result is one sub-mesh,
// otherwise each part becomes its own. Normals follow the transforms; bounds are recomputed.
// Parts without a mesh or with a sub-mesh it does not have are skipped.
void combineMeshes(std::span<const CombinePart> parts, MeshData& out, bool mergeSubMeshes = true);

}  // namespace platform
