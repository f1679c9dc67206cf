/*
 * Compares combineMeshes with a plain glm version of the same work, down to the last bit. Random
 * meshes are placed by random transforms, some with a baked tint, and both versions combine the
 * same parts, once into an empty mesh and once behind existing vertices. Vertices, indices and
 * bounds must then agree.
 */
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/gfx/MeshCombiner.h"

namespace platform {
namespace {

// The combiner as glm spells it, vector by vector: the combiner's own loop must give exactly
// these floats (the decor's looks and bounds depend on them).
void combineWithGlm(std::span<const CombinePart> parts, MeshData& out) {
  for (const CombinePart& p : parts) {
    const SubMesh range = p.mesh->subMesh(p.subMesh);
    // The inverse transpose keeps normals perpendicular to their surface when the scale differs by
    // axis; the plain matrix would tilt them.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(p.transform)));
    // Taken before this part's vertices are added, so its indices can be moved past what is
    // already there: with 9 vertices present, index 4 becomes 13.
    const uint32_t base = uint32_t(out.vertices.size());
    for (Vertex v : p.mesh->vertices) {
      v.position = glm::vec3(p.transform * glm::vec4(v.position, 1.0f));
      const glm::vec3 n = normalMatrix * v.normal;
      // Normalising a zero vector would divide by zero and give NaN.
      v.normal = glm::dot(n, n) > 0.0f ? glm::normalize(n) : v.normal;
      if (p.bakeColor) {
        // The vertex alpha is the weight of the tint: 0 keeps the colour, 1 multiplies it fully.
        // The result gets alpha 0, so by the same formula another bake would leave it alone.
        const glm::vec3 tint = glm::mix(glm::vec3(1.0f), glm::vec3(*p.bakeColor), v.color.a);
        v.color = glm::vec4(glm::vec3(v.color) * tint, 0.0f);
      }
      out.vertices.push_back(v);
    }
    for (uint32_t i = 0; i < range.indexCount; ++i)
      out.indices.push_back(uint32_t(int64_t(p.mesh->indices[range.indexStart + i]) + range.baseVertex) + base);
  }
  out.computeBounds();
}

MeshData randomMesh(std::mt19937& rng, int vertices) {
  std::uniform_real_distribution<float> any(-3.0f, 3.0f), unit(0.0f, 1.0f);
  MeshData mesh;
  for (int i = 0; i < vertices; ++i) {
    Vertex v;
    v.position = {any(rng), any(rng), any(rng)};
    // Every fifth normal is zero: it stays as it was.
    v.normal = i % 5 == 0 ? glm::vec3(0.0f) : glm::vec3(any(rng), any(rng), any(rng));
    v.color = {unit(rng), unit(rng), unit(rng), i % 3 == 0 ? 0.0f : unit(rng)};
    mesh.vertices.push_back(v);
    // Indices run backwards, so a mix-up of index and position shows.
    mesh.indices.push_back(uint32_t(vertices - 1 - i));
  }
  return mesh;
}

// Stricter than ==, which treats 0.0 and -0.0 as equal.
bool sameBits(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size) == 0; }

TEST(MeshCombiner, GivesGlmsFloatsBitForBitAndTheSameBounds) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> any(-4.0f, 4.0f), scale(0.2f, 3.0f), angle(-3.2f, 3.2f);
  const MeshData a = randomMesh(rng, 200), b = randomMesh(rng, 57);
  std::vector<CombinePart> parts;
  for (int i = 0; i < 12; ++i) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), {any(rng), any(rng), any(rng)});
    m = m * glm::mat4_cast(glm::quat(glm::vec3(angle(rng), angle(rng), angle(rng))));
    m = glm::scale(m, {scale(rng), scale(rng), scale(rng)});
    CombinePart part{i % 2 ? &a : &b, m, 0, std::nullopt};
    // Tints reach from -4 to 4, outside the usual colour range, so a clamp in the combiner would
    // show as a difference.
    if (i % 3 == 0) part.bakeColor = glm::vec4(any(rng), any(rng), any(rng), 1.0f);
    parts.push_back(part);
  }
  for (bool startFilled : {false, true}) {
    SCOPED_TRACE(startFilled ? "appending to a mesh" : "into an empty mesh");
    MeshData fast, slow;
    if (startFilled) fast = slow = randomMesh(rng, 9);
    combineMeshes(parts, fast);
    combineWithGlm(parts, slow);
    ASSERT_EQ(fast.vertices.size(), slow.vertices.size());
    for (size_t i = 0; i < fast.vertices.size(); ++i) {
      const Vertex& x = fast.vertices[i];
      const Vertex& y = slow.vertices[i];
      ASSERT_TRUE(sameBits(&x.position, &y.position, sizeof(x.position))) << "position of vertex " << i;
      ASSERT_TRUE(sameBits(&x.normal, &y.normal, sizeof(x.normal))) << "normal of vertex " << i;
      ASSERT_TRUE(sameBits(&x.color, &y.color, sizeof(x.color))) << "colour of vertex " << i;
      ASSERT_TRUE(sameBits(&x.uv, &y.uv, sizeof(x.uv)) && x.bones == y.bones && x.weights == y.weights) << i;
    }
    EXPECT_EQ(fast.indices, slow.indices);
    EXPECT_TRUE(sameBits(&fast.bounds, &slow.bounds, sizeof(Bounds)));
  }
}

}  // namespace
}  // namespace platform
