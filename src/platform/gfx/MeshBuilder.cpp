/*
 * Generates the built-in meshes from simple shapes. Colour, bone and placement are builder state
 * that applies to whatever is added afterwards, so they must be set before the shape they are
 * meant for. The shapes all end in triangle(), which places the corners, derives a flat normal and
 * texture coordinates, and appends three unshared vertices; curved ones get there through
 * surface(), a grid of quads. build() comes last: it computes the bounds and moves the mesh out,
 * leaving the builder spent.
 */
#include "platform/gfx/MeshBuilder.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cassert>

#include "platform/math/Math.h"

namespace platform {
namespace {
// The w of 0 makes steel parts keep this colour rather than take the material's.
constexpr glm::vec4 kSteel{0.78f, 0.8f, 0.86f, 0.0f};

// Angle 0 is +x and grows towards +z; the winding of the round shapes depends on this direction.
glm::vec3 ring(float angle, float radius, float y) { return {std::cos(angle) * radius, y, std::sin(angle) * radius}; }
}  // namespace

MeshBuilder::MeshBuilder(std::string name) { mesh_.name = std::move(name); }

MeshBuilder& MeshBuilder::color(glm::vec4 rgbaMask) {
  color_ = rgbaMask;
  return *this;
}

// Marks the whole mesh as skinned, and nothing clears that again. The index has to fit the 8-bit
// bone field of a vertex.
MeshBuilder& MeshBuilder::bone(int index) {
  assert(index >= 0 && index < 256 && "bone index out of range");
  bone_ = index;
  mesh_.skinned = true;
  return *this;
}

// Replaces the previous placement instead of multiplying onto it, and stays in force until the
// next call.
MeshBuilder& MeshBuilder::transform(const glm::mat4& placement) {
  placement_ = placement;
  return *this;
}

// Corners run counter-clockwise seen from outside, as the normal follows their order. It is taken
// after placement, so a mirroring placement would turn it inward.
void MeshBuilder::triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
  const glm::vec3 p[3] = {glm::vec3(placement_ * glm::vec4(a, 1.0f)), glm::vec3(placement_ * glm::vec4(b, 1.0f)),
                          glm::vec3(placement_ * glm::vec4(c, 1.0f))};
  const glm::vec3 cross = glm::cross(p[1] - p[0], p[2] - p[0]);
  const float area = glm::length(cross);
  // Drops collapsed triangles, such as those where a sphere's grid row shrinks to its pole, and
  // avoids dividing by a zero length.
  if (area < 1e-6f) return;
  const glm::vec3 normal = cross / area;
  const glm::vec3 n = glm::abs(normal);
  for (const glm::vec3& position : p) {
    Vertex v;
    v.position = position;
    v.normal = normal;
    v.color = color_;
    // Box mapping: project on the plane the face is closest to, so textures tile on any shape.
    if (n.y >= n.x && n.y >= n.z)
      v.uv = {position.x, position.z};
    else if (n.x >= n.z)
      v.uv = {position.z, position.y};
    else
      v.uv = {position.x, position.y};
    // One bone per vertex; without a bone the index is 0.
    v.bones = glm::u8vec4(bone_ < 0 ? 0 : bone_, 0, 0, 0);
    mesh_.indices.push_back(uint32_t(mesh_.vertices.size()));
    mesh_.vertices.push_back(v);
  }
}

// Split along a-c. If two neighbouring corners coincide, one half has no area and is dropped,
// leaving a single triangle.
void MeshBuilder::quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
  triangle(a, b, c);
  triangle(a, c, d);
}

void MeshBuilder::box(glm::vec3 center, glm::vec3 size) {
  const glm::vec3 h = size * 0.5f;
  auto corner = [&](float x, float y, float z) { return center + glm::vec3(x * h.x, y * h.y, z * h.z); };
  quad(corner(-1, -1, 1), corner(1, -1, 1), corner(1, 1, 1), corner(-1, 1, 1));      // +z
  quad(corner(1, -1, -1), corner(-1, -1, -1), corner(-1, 1, -1), corner(1, 1, -1));  // -z
  quad(corner(1, -1, 1), corner(1, -1, -1), corner(1, 1, -1), corner(1, 1, 1));      // +x
  quad(corner(-1, -1, -1), corner(-1, -1, 1), corner(-1, 1, 1), corner(-1, 1, -1));  // -x
  quad(corner(-1, 1, 1), corner(1, 1, 1), corner(1, 1, -1), corner(-1, 1, -1));      // +y
  quad(corner(-1, -1, -1), corner(1, -1, -1), corner(1, -1, 1), corner(-1, -1, 1));  // -y
}

// Calls point(u, v) with both running from 0 to 1, u along columns and v along rows. The faces
// look towards du x dv, so a closed shape must turn with u and descend with v, or it comes out
// inside in.
void MeshBuilder::surface(int rows, int cols, const std::function<glm::vec3(float, float)>& point) {
  if (rows <= 0 || cols <= 0) return;
  // Each grid point once (a cell's corners are its neighbours' too), at the same u and v.
  std::vector<glm::vec3> grid(size_t(rows + 1) * size_t(cols + 1));
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= cols; ++c)
      grid[size_t(r) * size_t(cols + 1) + size_t(c)] = point(float(c) / float(cols), float(r) / float(rows));
  }
  const auto at = [&](int r, int c) -> const glm::vec3& { return grid[size_t(r) * size_t(cols + 1) + size_t(c)]; };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) quad(at(r, c), at(r, c + 1), at(r + 1, c + 1), at(r + 1, c));
  }
}

// The side runs from the top edge at v = 0 to the bottom edge at v = 1. The caps are fans whose
// angle order is swapped between top and bottom, so that each faces outward.
void MeshBuilder::cylinder(glm::vec3 center, float radius, float height, int segments) {
  const float h = height * 0.5f;
  surface(1, segments, [&](float u, float v) { return center + ring(u * kTau, radius, h - v * height); });
  for (int i = 0; i < segments; ++i) {
    const float a0 = float(i) / float(segments) * kTau, a1 = float(i + 1) / float(segments) * kTau;
    triangle(center + glm::vec3(0, h, 0), center + ring(a1, radius, h), center + ring(a0, radius, h));
    triangle(center + glm::vec3(0, -h, 0), center + ring(a0, radius, -h), center + ring(a1, radius, -h));
  }
}

// The origin of the shape is the centre of its base, not its middle.
void MeshBuilder::cone(glm::vec3 baseCenter, float radius, float height, int segments) {
  for (int i = 0; i < segments; ++i) {
    const float a0 = float(i) / float(segments) * kTau, a1 = float(i + 1) / float(segments) * kTau;
    triangle(baseCenter + glm::vec3(0, height, 0), baseCenter + ring(a1, radius, 0), baseCenter + ring(a0, radius, 0));
    triangle(baseCenter, baseCenter + ring(a0, radius, 0), baseCenter + ring(a1, radius, 0));
  }
}

// Separate radii allow an ellipsoid. Each pole row yields one triangle per segment: 8 rings and 12
// segments give 2 * 12 * 7 = 168 triangles.
void MeshBuilder::sphere(glm::vec3 center, glm::vec3 radii, int rings, int segments) {
  surface(rings, segments, [&](float u, float v) {
    const float polar = v * glm::pi<float>();
    const glm::vec3 dir = ring(u * kTau, std::sin(polar), std::cos(polar));
    return center + dir * radii;
  });
}

void MeshBuilder::capsule(glm::vec3 center, float radius, float height, int segments) {
  // The height includes both caps: height 2 and radius 0.5 leave a straight part from -0.5 to 0.5.
  // If the height is under two radii, this is 0 and the result is a sphere of the full radius,
  // taller than asked.
  const float half = std::max(height * 0.5f - radius, 0.0f);
  const int capRings = std::max(segments / 4, 2);
  // Rows: a hemisphere, the straight side, the other hemisphere.
  surface(capRings * 2 + 1, segments, [&](float u, float v) {
    // With 12 segments there are 3 cap rings and 7 rows: 0 to 3 is the top cap, 3 to 4 the side, 4
    // to 7 the bottom cap. Neighbouring branches agree where they meet, so rounding in v * rows
    // can't tear the surface.
    const int rows = capRings * 2 + 1;
    const float row = v * float(rows);
    float polar, y;
    if (row <= float(capRings)) {
      polar = row / float(capRings) * glm::half_pi<float>();
      y = half;
    } else if (row <= float(capRings + 1)) {
      polar = glm::half_pi<float>();
      y = half - (row - float(capRings)) * 2.0f * half;
    } else {
      polar = glm::half_pi<float>() + (row - float(capRings + 1)) / float(capRings) * glm::half_pi<float>();
      y = -half;
    }
    return center + glm::vec3(0, y, 0) + ring(u * kTau, std::sin(polar) * radius, std::cos(polar) * radius);
  });
}

MeshData MeshBuilder::build() {
  // Must come before the move, which empties mesh_.
  mesh_.computeBounds();
  return std::move(mesh_);
}

MeshData makeCube() {
  MeshBuilder b("Cube");
  b.box({0, 0, 0}, {1, 1, 1});
  return b.build();
}

MeshData makeSphere() {
  MeshBuilder b("Sphere");
  b.sphere({0, 0, 0}, glm::vec3(0.5f), 8, 12);
  return b.build();
}

MeshData makeCylinder() {
  MeshBuilder b("Cylinder");
  b.cylinder({0, 0, 0}, 0.5f, 2.0f, 16);
  return b.build();
}

MeshData makeCapsule() {
  MeshBuilder b("Capsule");
  b.capsule({0, 0, 0}, 0.5f, 2.0f, 12);
  return b.build();
}

// Single-sided, facing +y.
MeshData makePlane() {
  MeshBuilder b("Plane");
  b.quad({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f});
  return b.build();
}

// Single-sided, facing -z.
MeshData makeQuad() {
  MeshBuilder b("Quad");
  b.quad({-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0});
  return b.build();
}

// The tile starts at z = 0 and ends at z = 1, with its top at y = 0, so scaling z lengthens it
// from its origin. The stripes rise 0.003 above the top to avoid flickering against it.
MeshData makeRoad() {
  MeshBuilder b("Road");
  b.box({0, -0.05f, 0.5f}, {1.0f, 0.1f, 1.0f});
  b.color({1, 1, 1, 0});
  for (float side : {-1.0f, 1.0f}) b.box({side * 0.42f, 0.001f, 0.5f}, {0.025f, 0.004f, 1.0f});
  b.color({0.98f, 0.42f, 0.2f, 0});
  for (float side : {-1.0f, 1.0f}) b.box({side * 0.5f, 0.09f, 0.5f}, {0.04f, 0.18f, 1.0f});
  return b.build();
}

MeshData makeGatePanel() {
  MeshBuilder b("GatePanel");
  b.box({0, 0.5f, 0}, {1.0f, 1.0f, 0.04f});
  return b.build();
}

MeshData makeSawDisc() {
  MeshBuilder b("SawDisc");
  // Turns the axis from y to z, so the disc stands upright; it holds for the hub and teeth too.
  b.transform(glm::rotate(glm::mat4(1.0f), glm::half_pi<float>(), glm::vec3(1, 0, 0)));
  b.cylinder({0, 0, 0}, 0.36f, 0.08f, 20);
  b.color({0.25f, 0.25f, 0.28f, 0});
  b.cylinder({0, 0, 0}, 0.09f, 0.14f, 10);
  b.color(kSteel);
  constexpr int kTeeth = 12;
  for (int i = 0; i < kTeeth; ++i) {
    const float a0 = float(i) / kTeeth * kTau, a1 = float(i + 1) / kTeeth * kTau;
    // Each tooth covers 30 degrees, with its tip straight above its first root corner, which gives
    // the slanted saw shape. The roots at 0.34 lie inside the disc's 0.36, so the inner side needs
    // no face.
    const glm::vec3 tip = ring(a0, 0.5f, 0), in0 = ring(a0, 0.34f, 0), in1 = ring(a1, 0.34f, 0);
    for (float y : {-0.03f, 0.03f}) {
      const glm::vec3 up(0, y, 0);
      // The two faces need opposite corner orders to look away from each other.
      if (y > 0)
        b.triangle(in0 + up, in1 + up, tip + up);
      else
        b.triangle(in0 + up, tip + up, in1 + up);
    }
    b.quad(in0 + glm::vec3(0, -0.03f, 0), in0 + glm::vec3(0, 0.03f, 0), tip + glm::vec3(0, 0.03f, 0),
           tip + glm::vec3(0, -0.03f, 0));
    b.quad(tip + glm::vec3(0, -0.03f, 0), tip + glm::vec3(0, 0.03f, 0), in1 + glm::vec3(0, 0.03f, 0),
           in1 + glm::vec3(0, -0.03f, 0));
  }
  return b.build();
}

MeshData makeSpikes() {
  MeshBuilder b("Spikes");
  b.box({0, 0.1f, 0}, {1.0f, 0.2f, 1.0f});
  b.color(kSteel);
  // Nine cones stand on the slab's top at y = 0.2 and end at 0.8; the outer ones reach 0.46,
  // within the slab's 0.5.
  for (int x = 0; x < 3; ++x)
    for (int z = 0; z < 3; ++z) b.cone({-0.33f + 0.33f * float(x), 0.2f, -0.33f + 0.33f * float(z)}, 0.13f, 0.6f, 6);
  return b.build();
}

MeshData makeCone() {
  MeshBuilder b("Cone");
  b.cone({0, 0, 0}, 0.5f, 1.0f, 12);
  return b.build();
}

MeshData makeClub() {
  MeshBuilder b("Club");
  b.color({0.45f, 0.27f, 0.14f, 0});
  b.cylinder({0, 0.3f, 0}, 0.06f, 0.6f, 8);
  b.color({0.22f, 0.2f, 0.22f, 0});
  // The head spans y 0.5 to 1 and overlaps the top of the handle, which ends at 0.6.
  b.capsule({0, 0.75f, 0}, 0.16f, 0.5f, 10);
  b.color(kSteel);
  constexpr int kStuds = 8;
  for (int i = 0; i < kStuds; ++i) {
    const float a = float(i) / kStuds * kTau;
    // Studs alternate between heights 0.66 and 0.8, both on the straight part of the head; their
    // bases start at 0.14, inside its radius of 0.16.
    const float y = 0.66f + 0.14f * float(i % 2);
    const glm::vec3 out(std::cos(a), 0.0f, std::sin(a));
    // A cone is built along +y: turn it to point outward from the head.
    const glm::mat4 place = glm::translate(glm::mat4(1.0f), glm::vec3(0, y, 0) + out * 0.14f) *
                            glm::rotate(glm::mat4(1.0f), glm::half_pi<float>(), glm::cross(glm::vec3(0, 1, 0), out));
    b.transform(place);
    b.cone({0, 0, 0}, 0.05f, 0.14f, 5);
  }
  return b.build();
}

MeshData makeCoin() {
  MeshBuilder b("Coin");
  // Stands the coin on its edge, with its faces towards +z and -z.
  b.transform(glm::rotate(glm::mat4(1.0f), glm::half_pi<float>(), glm::vec3(1, 0, 0)));
  b.cylinder({0, 0, 0}, 0.5f, 0.12f, 16);
  return b.build();
}

// A flat fan without thickness, facing +y only.
MeshData makeDisc() {
  MeshBuilder b("Disc");
  constexpr int kSegments = 16;
  for (int i = 0; i < kSegments; ++i) {
    const float a0 = float(i) / kSegments * kTau, a1 = float(i + 1) / kSegments * kTau;
    b.triangle({0, 0, 0}, ring(a1, 0.5f, 0), ring(a0, 0.5f, 0));
  }
  return b.build();
}

}  // namespace platform
