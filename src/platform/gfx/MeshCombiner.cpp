/*
 * Appends placed copies of sub-meshes to one output mesh, in the order the parts are given. One
 * loop over the parts adds up the room needed, and a second places their vertices, rewrites their
 * indices and grows the bounds in the same pass, so no separate walk over the result is needed.
 * The vertex loop exists twice, with SSE2 intrinsics and as plain scalar code. The two must stay
 * in step, down to the order of additions, or the same parts would give different floats on
 * different builds.
 */
#include "platform/gfx/MeshCombiner.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

void combineMeshes(std::span<const CombinePart> parts, MeshData& out, bool mergeSubMeshes) {
  // The counts start from what `out` already holds because reserve takes a total, not an increase.
  // The loop below must skip the same parts as the placing loop, or the reserved room is wrong.
  size_t vertices = out.vertices.size(), indices = out.indices.size();
  for (const CombinePart& p : parts) {
    if (!p.mesh || p.subMesh < 0 || p.subMesh >= p.mesh->subMeshCount()) continue;
    vertices += p.mesh->vertices.size();
    indices += p.mesh->subMesh(p.subMesh).indexCount;
  }
  // Bounds of what is there already, then of each appended vertex as it is placed: the same
  // comparisons in the same order as computeBounds over the whole.
  const bool hadVertices = !out.vertices.empty();
  // The bounds are computed afresh from the vertices because the stored ones may be out of date.
  // An empty `out` has no box to grow from, so `first` lets the first placed vertex seed it.
  // Starting from the default zeros would pull the origin in: a part spanning x 5 to 6 would get 0
  // as its minimum.
  if (hadVertices) out.computeBounds();
  glm::vec3 lo = out.bounds.min, hi = out.bounds.max;
  bool first = !hadVertices;
  out.vertices.reserve(vertices);
  out.indices.reserve(indices);
  // An empty sub-mesh list stands for one range over all indices, which stops being true once a
  // part pushes its own entry. The implied range is therefore written down first: 36 old indices
  // and a part of 12 give {0, 36, 0} and {36, 12, 0}.
  if (!mergeSubMeshes && out.subMeshes.empty() && !out.indices.empty())
    out.subMeshes.push_back({0, uint32_t(out.indices.size()), 0});

  for (const CombinePart& p : parts) {
    if (!p.mesh || p.subMesh < 0 || p.subMesh >= p.mesh->subMeshCount()) continue;
    const MeshData& source = *p.mesh;
    const SubMesh range = source.subMesh(p.subMesh);
    // The inverse transpose keeps normals perpendicular to their faces under uneven scale. With
    // scale (2, 1, 1) a normal along (1, 1, 0) turns to (0.5, 1, 0) before it is normalized, while
    // the plain matrix would tilt it the other way.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(p.transform)));
    // Taken before this part's vertices go in, so it is the position of the part's first vertex in
    // `out`. All of the source's vertices are copied, even for one sub-mesh, so its indices need
    // only be shifted.
    const uint32_t base = uint32_t(out.vertices.size());
    // Written per component in glm's own sum order (mat4 * vec4 with w = 1, mat3 * vec3, dot,
    // normalize as v * (1 / sqrt(dot))), so every float is what glm gives, without its calls
    // and temporaries per vertex: decor meshes have a hundred thousand vertices.
    const glm::vec3 c0(p.transform[0]), c1(p.transform[1]), c2(p.transform[2]), c3(p.transform[3]);
    const glm::vec3 n0 = normalMatrix[0], n1 = normalMatrix[1], n2 = normalMatrix[2];
    const bool bake = p.bakeColor.has_value();
    const glm::vec4 bakeColor = bake ? *p.bakeColor : glm::vec4(1.0f);
#if defined(__SSE2__)
    // Four lanes at once, each lane the same IEEE operations in the same order as the scalar
    // form below (mulps/addps/minps/maxps round and choose lane by lane as mulss/addss do).
    const __m128 C0 = _mm_setr_ps(c0.x, c0.y, c0.z, 0.0f), C1 = _mm_setr_ps(c1.x, c1.y, c1.z, 0.0f);
    const __m128 C2 = _mm_setr_ps(c2.x, c2.y, c2.z, 0.0f), C3 = _mm_setr_ps(c3.x, c3.y, c3.z, 0.0f);
    const __m128 N0 = _mm_setr_ps(n0.x, n0.y, n0.z, 0.0f), N1 = _mm_setr_ps(n1.x, n1.y, n1.z, 0.0f);
    const __m128 N2 = _mm_setr_ps(n2.x, n2.y, n2.z, 0.0f);
    const __m128 tint = _mm_loadu_ps(&bakeColor[0]);
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 LO = _mm_setr_ps(lo.x, lo.y, lo.z, 0.0f), HI = _mm_setr_ps(hi.x, hi.y, hi.z, 0.0f);
    for (const Vertex& s : source.vertices) {
      Vertex& v = out.vertices.emplace_back(s);
      const __m128 P =
          _mm_add_ps(_mm_add_ps(_mm_mul_ps(C0, _mm_set1_ps(s.position.x)), _mm_mul_ps(C1, _mm_set1_ps(s.position.y))),
                     _mm_add_ps(_mm_mul_ps(C2, _mm_set1_ps(s.position.z)), C3));
      // The result goes through a four-float buffer because `position` has three floats: a
      // four-lane store straight into the vertex would also overwrite normal.x.
      alignas(16) float p4[4];
      _mm_store_ps(p4, P);
      v.position = glm::vec3(p4[0], p4[1], p4[2]);
      const __m128 N =
          _mm_add_ps(_mm_add_ps(_mm_mul_ps(N0, _mm_set1_ps(s.normal.x)), _mm_mul_ps(N1, _mm_set1_ps(s.normal.y))),
                     _mm_mul_ps(N2, _mm_set1_ps(s.normal.z)));
      alignas(16) float n4[4], q4[4];
      _mm_store_ps(n4, N);
      _mm_store_ps(q4, _mm_mul_ps(N, N));
      const float length2 = (q4[0] + q4[1]) + q4[2];
      // A normal of zero length cannot be normalized, so the vertex keeps the one copied from its
      // source.
      if (length2 > 0.0f) {
        const float inverse = 1.0f / std::sqrt(length2);
        v.normal = glm::vec3(n4[0] * inverse, n4[1] * inverse, n4[2] * inverse);
      }
      if (bake) {
        const __m128 t = _mm_set1_ps(s.color.a);
        // The factor runs from white to the bake colour by the vertex's tint mask. With mask 0.25
        // and a bake red of 0.5 it is 0.75 + 0.125 = 0.875; mask 0 leaves the vertex colour alone.
        // The alpha is then written as 0, so the material does not tint the result again.
        const __m128 mixed = _mm_add_ps(_mm_mul_ps(one, _mm_sub_ps(one, t)), _mm_mul_ps(tint, t));
        alignas(16) float c4[4];
        _mm_store_ps(c4, _mm_mul_ps(_mm_loadu_ps(&s.color[0]), mixed));
        v.color = glm::vec4(c4[0], c4[1], c4[2], 0.0f);
      }
      if (first) {
        LO = HI = P;
        first = false;
      }
      // Operand order matters: when a comparison involves a NaN, the second operand is returned,
      // so the bound held so far stays, as in the scalar comparisons.
      LO = _mm_min_ps(P, LO);
      HI = _mm_max_ps(P, HI);
    }
    alignas(16) float lo4[4], hi4[4];
    _mm_store_ps(lo4, LO);
    _mm_store_ps(hi4, HI);
    lo = glm::vec3(lo4[0], lo4[1], lo4[2]);
    hi = glm::vec3(hi4[0], hi4[1], hi4[2]);
#else
    for (const Vertex& s : source.vertices) {
      Vertex& v = out.vertices.emplace_back(s);
      const float x = s.position.x, y = s.position.y, z = s.position.z;
      const float px = (c0.x * x + c1.x * y) + (c2.x * z + c3.x);
      const float py = (c0.y * x + c1.y * y) + (c2.y * z + c3.y);
      const float pz = (c0.z * x + c1.z * y) + (c2.z * z + c3.z);
      v.position = glm::vec3(px, py, pz);
      const float a = s.normal.x, b = s.normal.y, c = s.normal.z;
      const float nx = n0.x * a + n1.x * b + n2.x * c;
      const float ny = n0.y * a + n1.y * b + n2.y * c;
      const float nz = n0.z * a + n1.z * b + n2.z * c;
      const float length2 = nx * nx + ny * ny + nz * nz;
      if (length2 > 0.0f) {
        const float inverse = 1.0f / std::sqrt(length2);
        v.normal = glm::vec3(nx * inverse, ny * inverse, nz * inverse);
      }
      if (bake) {
        const float t = s.color.a, keep = 1.0f - t;
        v.color = glm::vec4(s.color.r * (1.0f * keep + bakeColor.r * t), s.color.g * (1.0f * keep + bakeColor.g * t),
                            s.color.b * (1.0f * keep + bakeColor.b * t), 0.0f);
      }
      if (first) {
        lo = hi = v.position;
        first = false;
      }
      lo.x = px < lo.x ? px : lo.x;
      hi.x = hi.x < px ? px : hi.x;
      lo.y = py < lo.y ? py : lo.y;
      hi.y = hi.y < py ? py : hi.y;
      lo.z = pz < lo.z ? pz : lo.z;
      hi.z = hi.z < pz ? pz : hi.z;
    }
#endif
    const uint32_t firstIndex = uint32_t(out.indices.size());
    const uint32_t* from = source.indices.data() + range.indexStart;
    // The sum is taken in signed 64 bits because baseVertex may be negative. Index 3 with
    // baseVertex 100 and base 500 becomes 603. The base vertex is now part of the index, so the
    // new sub-mesh records 0 for it.
    for (uint32_t i = 0; i < range.indexCount; ++i)
      out.indices.push_back(uint32_t(int64_t(from[i]) + range.baseVertex) + base);
    if (!mergeSubMeshes) out.subMeshes.push_back({firstIndex, range.indexCount, 0});
  }
  if (out.vertices.empty()) {
    out.bounds = {};
  } else {
    out.bounds.min = lo;
    out.bounds.max = hi;
  }
}

}  // namespace platform
