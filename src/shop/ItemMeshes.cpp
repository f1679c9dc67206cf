/*
 * Builds the item shop's preview models from simple solids and gives them to the shared mesh
 * library when one of their names is first looked up and missing. Each model has a function that
 * opens a MeshBuilder under its name from kItemMeshes, adds coloured shapes and returns the
 * finished mesh. Colour and transform are state of the builder: they apply to the shapes that
 * follow until they are set again, so the order of the calls matters.
 */
#include "shop/ItemMeshes.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

#include "platform/gfx/MeshBuilder.h"
#include "platform/gfx/MeshLibrary.h"
#include "platform/math/Math.h"

namespace game {

namespace {

using glm::mat4;
using glm::vec3;
using glm::vec4;
using platform::MeshBuilder;
using platform::MeshData;
using platform::vertexRgb;

// The shape is turned first and moved second, so something built around the origin turns about its
// own centre before it goes to `position`.
mat4 turned(vec3 position, float degreesZ) {
  return glm::rotate(glm::translate(mat4(1.0f), position), glm::radians(degreesZ), vec3(0, 0, 1));
}

// A flat shape in the xy plane, its outline counter-clockwise around `center` (which must see
// every edge), extruded along z.
void prism(MeshBuilder& b, vec3 center, const std::vector<glm::vec2>& outline, float depth) {
  const float f = -depth * 0.5f, k = depth * 0.5f;
  for (size_t i = 0; i < outline.size(); ++i) {
    // The modulo closes the ring: the last edge runs from the last point back to the first.
    const glm::vec2 a = outline[i], c = outline[(i + 1) % outline.size()];
    // The caps wind in opposite directions so that each faces outward: the one at +z takes a then
    // c, the one at -z takes c then a.
    b.triangle(center + vec3(0, 0, f), center + vec3(c, f), center + vec3(a, f));
    b.triangle(center + vec3(0, 0, k), center + vec3(a, k), center + vec3(c, k));
    b.quad(center + vec3(a, f), center + vec3(c, f), center + vec3(c, k), center + vec3(a, k));
  }
}

MeshData star() {
  MeshBuilder b(kItemMeshes[0]);
  std::vector<glm::vec2> outline;
  for (int i = 0; i < 10; ++i) {
    // Tips and notches alternate every 36 degrees, and the quarter turn puts the first tip on top:
    // i = 0 gives 90 degrees and radius 0.5, the point (0, 0.5), and i = 1 gives 126 degrees and
    // radius 0.22. The angles grow, which makes the outline counter-clockwise as prism requires.
    const float a = platform::kTau * float(i) / 10.0f + platform::kTau / 4.0f, r = i % 2 ? 0.22f : 0.5f;
    outline.push_back({std::cos(a) * r, std::sin(a) * r});
  }
  b.color(vertexRgb(1.0f, 0.82f, 0.15f));
  prism(b, {0, 0.55f, 0}, outline, 0.18f);
  return b.build();
}

MeshData heart() {
  MeshBuilder b(kItemMeshes[1]);
  b.color(vertexRgb(1.0f, 0.25f, 0.4f));
  // The lobes overlap in the middle (centres 0.17 from it, radius 0.24) and sink into the wedge
  // below, so the three solids read as one.
  b.sphere({-0.17f, 0.72f, 0}, vec3(0.24f, 0.24f, 0.16f), 8, 12);
  b.sphere({0.17f, 0.72f, 0}, vec3(0.24f, 0.24f, 0.16f), 8, 12);
  prism(b, {0, 0.55f, 0}, {{-0.4f, 0.12f}, {0.0f, -0.45f}, {0.4f, 0.12f}}, 0.3f);
  return b.build();
}

MeshData gift() {
  MeshBuilder b(kItemMeshes[2]);
  b.color(vertexRgb(0.3f, 0.6f, 1.0f)).box({0, 0.32f, 0}, {0.6f, 0.6f, 0.6f});
  b.color(vertexRgb(1.0f, 0.9f, 0.35f));
  // The ribbons are a little larger than the parcel, 0.64 against 0.6 across and 0.62 against 0.6
  // in height; faces in the same plane would flicker.
  b.box({0, 0.32f, 0}, {0.64f, 0.62f, 0.14f});
  b.box({0, 0.32f, 0}, {0.14f, 0.62f, 0.64f});
  b.transform(turned({-0.1f, 0.7f, 0}, 35.0f)).sphere({0, 0, 0}, vec3(0.14f, 0.08f, 0.06f), 5, 8);
  b.transform(turned({0.1f, 0.7f, 0}, -35.0f)).sphere({0, 0, 0}, vec3(0.14f, 0.08f, 0.06f), 5, 8);
  return b.build();
}

MeshData coin() {
  MeshBuilder b(kItemMeshes[3]);
  // The quarter turn about x stands the disc upright, so its flat faces look along z.
  b.transform(glm::rotate(glm::translate(mat4(1.0f), {0, 0.5f, 0}), glm::radians(90.0f), vec3(1, 0, 0)));
  b.color(vertexRgb(0.85f, 0.6f, 0.1f)).cylinder({0, 0, 0}, 0.45f, 0.12f, 20);
  // Narrower but thicker than the first disc, 0.16 against 0.12, so it shows as a raised face
  // inside the rim.
  b.color(vertexRgb(1.0f, 0.84f, 0.2f)).cylinder({0, 0, 0}, 0.36f, 0.16f, 20);
  return b.build();
}

MeshData gear() {
  MeshBuilder b(kItemMeshes[4]);
  b.transform(glm::rotate(glm::translate(mat4(1.0f), {0, 0.5f, 0}), glm::radians(90.0f), vec3(1, 0, 0)));
  b.color(vertexRgb(0.62f, 0.66f, 0.74f)).cylinder({0, 0, 0}, 0.32f, 0.16f, 16);
  for (int i = 0; i < 8; ++i) {
    const float a = platform::kTau * float(i) / 8.0f;
    // The teeth are laid out in xz because the transform above tips that plane upright. Centred at
    // 0.36 and 0.14 wide, the tooth at angle 0 spans 0.29 to 0.43 and so bites into the body of
    // radius 0.32.
    b.box({std::cos(a) * 0.36f, 0, std::sin(a) * 0.36f}, {0.14f, 0.16f, 0.14f});
  }
  b.color(vertexRgb(0.3f, 0.33f, 0.4f)).cylinder({0, 0, 0}, 0.1f, 0.2f, 10);
  return b.build();
}

MeshData ball() {
  MeshBuilder b(kItemMeshes[5]);
  b.color(vertexRgb(0.25f, 0.75f, 1.0f)).sphere({0, 0.45f, 0}, vec3(0.42f), 10, 14);
  // 0.43 against the ball's 0.42 lets this flattened sphere come through as a stripe around the
  // middle.
  b.color(vertexRgb(1.0f, 1.0f, 1.0f)).sphere({0, 0.45f, 0}, vec3(0.43f, 0.1f, 0.43f), 3, 14);
  return b.build();
}

MeshData house() {
  MeshBuilder b(kItemMeshes[6]);
  b.color(vertexRgb(1.0f, 0.92f, 0.75f)).box({0, 0.25f, 0}, {0.6f, 0.5f, 0.5f});
  b.color(vertexRgb(0.9f, 0.3f, 0.25f));
  prism(b, {0, 0.5f, 0}, {{-0.42f, 0.0f}, {0.42f, 0.0f}, {0.0f, 0.38f}}, 0.6f);
  // The front wall is at z = -0.25 and the door spans -0.28 to -0.24, so it stands out from the
  // wall without leaving a gap.
  b.color(vertexRgb(0.55f, 0.35f, 0.2f)).box({0, 0.14f, -0.26f}, {0.16f, 0.28f, 0.04f});
  return b.build();
}

MeshData check() {
  MeshBuilder b(kItemMeshes[7]);
  b.color(vertexRgb(0.25f, 0.85f, 0.35f));
  // A positive angle leans the top to the left and a negative one to the right; the lower ends of
  // the two strokes overlap to form the corner.
  b.transform(turned({-0.18f, 0.4f, 0}, 45.0f)).box({0, 0, 0}, {0.16f, 0.42f, 0.16f});
  b.transform(turned({0.12f, 0.55f, 0}, -35.0f)).box({0, 0, 0}, {0.16f, 0.8f, 0.16f});
  return b.build();
}

MeshData arrow() {
  MeshBuilder b(kItemMeshes[8]);
  b.color(vertexRgb(1.0f, 0.55f, 0.15f));
  prism(
      b, {0, 0.5f, 0},
      {{-0.45f, -0.1f}, {0.05f, -0.1f}, {0.05f, -0.28f}, {0.45f, 0.0f}, {0.05f, 0.28f}, {0.05f, 0.1f}, {-0.45f, 0.1f}},
      0.16f);
  return b.build();
}

void addItemMeshes(platform::MeshLibrary& library) {
  // One miss builds the whole set. A new model needs its function in this list and its name in
  // kItemMeshes, which is also the list of names that triggers the build.
  for (auto make : {star, heart, gift, coin, gear, ball, house, check, arrow}) library.add(make());
}

// Built when a run first looks for one of them, not at every start.
[[maybe_unused]] const bool kItemMeshesAdded =
    platform::MeshLibrary::addToSharedOnFirstMiss(addItemMeshes, kItemMeshes);

}  // namespace

}  // namespace game
