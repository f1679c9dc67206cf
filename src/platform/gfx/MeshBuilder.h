#pragma once
#include <glm/glm.hpp>

#include <functional>
#include <string>

#include "platform/gfx/MeshData.h"

namespace platform {

// A vertex colour that shows as it is, whatever the material (alpha 0 marks it).
constexpr glm::vec4 vertexRgb(float r, float g, float b) { return {r, g, b, 0.0f}; }

// Builds flat-shaded low-poly meshes as triangle lists: every triangle gets its own face normal,
// so facets read clearly under one directional light. Shapes are placed by the current
// transform, coloured by the current colour and, when a bone is set, rigidly bound to it.
class MeshBuilder {
 public:
  explicit MeshBuilder(std::string name);

  MeshBuilder& color(glm::vec4 rgbaMask);
  MeshBuilder& bone(int index);
  MeshBuilder& transform(const glm::mat4& placement);

  void triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c);
  void quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d);
  void box(glm::vec3 center, glm::vec3 size);
  // Axis along y.
  void cylinder(glm::vec3 center, float radius, float height, int segments);
  void cone(glm::vec3 baseCenter, float radius, float height, int segments);
  void sphere(glm::vec3 center, glm::vec3 radii, int rings, int segments);
  // Total height includes both caps, as a capsule collider measures it.
  void capsule(glm::vec3 center, float radius, float height, int segments);

  MeshData build();

 private:
  // Grid surface: point(u, v) over u, v in [0, 1]; quads with zero area are dropped.
  void surface(int rows, int cols, const std::function<glm::vec3(float, float)>& point);

  MeshData mesh_;
  glm::vec4 color_{1.0f};
  int bone_ = -1;
  glm::mat4 placement_{1.0f};
};

// Unit-sized shapes, scaled by their object's transform.
MeshData makeCube();
MeshData makeSphere();
MeshData makeCylinder();
MeshData makeCapsule();
MeshData makePlane();
MeshData makeQuad();
// Road piece: x in [-0.5, 0.5], z in [0, 1], top at y = 0, edge lines and raised side rails.
MeshData makeRoad();
// Gate panel: x in [-0.5, 0.5], y in [0, 1], thin along z.
MeshData makeGatePanel();
// Saw disc in the xy plane, radius 0.5, steel teeth around a tinted hub.
MeshData makeSawDisc();
// Spike block: 1 x 1 base, steel spikes 0.6 high on top.
MeshData makeSpikes();
// A cone, base at y = 0, tip at y = 1, radius 0.5 (horns, teeth).
MeshData makeCone();
// A spiked club along +y: a handle from y = 0 and a studded head reaching y = 1.
MeshData makeClub();
MeshData makeCoin();
// Flat disc on the xz plane, radius 0.5, facing up: blob shadows and markers.
MeshData makeDisc();

}  // namespace platform
