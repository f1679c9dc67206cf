#include "platform/gfx/MeshCombiner.h"

namespace platform {

void combineMeshes(std::span<const CombinePart> parts, MeshData& out, bool mergeSubMeshes) {
  size_t vertices = out.vertices.size(), indices = out.indices.size();
  for (const CombinePart& p : parts) {
    if (!p.mesh || p.subMesh < 0 || p.subMesh >= p.mesh->subMeshCount()) continue;
    vertices += p.mesh->vertices.size();
    indices += p.mesh->subMesh(p.subMesh).indexCount;
  }
  out.vertices.reserve(vertices);
  out.indices.reserve(indices);
  if (!mergeSubMeshes && out.subMeshes.empty() && !out.indices.empty())
    out.subMeshes.push_back({0, uint32_t(out.indices.size()), 0});

  for (const CombinePart& p : parts) {
    if (!p.mesh || p.subMesh < 0 || p.subMesh >= p.mesh->subMeshCount()) continue;
    const MeshData& source = *p.mesh;
    const SubMesh range = source.subMesh(p.subMesh);
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(p.transform)));
    const uint32_t base = uint32_t(out.vertices.size());
    // The sums in glm's mat4 * vec4 order (w is 1), without its call per vertex.
    const glm::vec3 c0(p.transform[0]), c1(p.transform[1]), c2(p.transform[2]), c3(p.transform[3]);
    for (Vertex v : source.vertices) {
      v.position = (c0 * v.position.x + c1 * v.position.y) + (c2 * v.position.z + c3);
      const glm::vec3 n = normalMatrix * v.normal;
      v.normal = glm::dot(n, n) > 0.0f ? glm::normalize(n) : v.normal;
      if (p.bakeColor) {
        const glm::vec3 tint = glm::mix(glm::vec3(1.0f), glm::vec3(*p.bakeColor), v.color.a);
        v.color = glm::vec4(glm::vec3(v.color) * tint, 0.0f);
      }
      out.vertices.push_back(v);
    }
    const uint32_t firstIndex = uint32_t(out.indices.size());
    for (uint32_t i = 0; i < range.indexCount; ++i)
      out.indices.push_back(uint32_t(int64_t(source.indices[range.indexStart + i]) + range.baseVertex) + base);
    if (!mergeSubMeshes) out.subMeshes.push_back({firstIndex, range.indexCount, 0});
  }
  out.computeBounds();
}

}  // namespace platform
