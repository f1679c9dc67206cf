/*
 * Builds the pet models from spheres, cones, boxes and cylinders and adds them to the shared mesh
 * library when one of their names is first looked up and missing. Colour and transform stay set in
 * the builder until changed, so the order of the calls decides how a part looks and where it
 * stands. Faces look along -z, so a part meant to show on the front must reach a more negative z
 * than the one behind it. The helpers for eyes and cheeks set their own colours but use the
 * current transform, so callers put the identity back before using them.
 */
#include "shop/PetMeshes.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/gfx/MeshBuilder.h"
#include "platform/gfx/MeshLibrary.h"

namespace game {

namespace {

using glm::mat4;
using glm::vec3;
using glm::vec4;
using platform::MeshBuilder;
using platform::vertexRgb;

constexpr vec4 kEye = vertexRgb(0.06f, 0.05f, 0.08f);
constexpr vec4 kShine = vertexRgb(1.0f, 1.0f, 1.0f);
constexpr vec4 kBlush = vertexRgb(1.0f, 0.55f, 0.62f);

// The shape is tipped about x first, then leaned about z, then moved. A tip of -90 degrees turns
// something built along +y to point along -z, which is how the beaks are aimed.
mat4 at(vec3 position, float degreesX = 0.0f, float degreesZ = 0.0f) {
  mat4 m = glm::translate(mat4(1.0f), position);
  m = glm::rotate(m, glm::radians(degreesZ), vec3(0, 0, 1));
  return glm::rotate(m, glm::radians(degreesX), vec3(1, 0, 0));
}

// Two eyes with a highlight each, looking along -z from a face centred at `face`.
void eyes(MeshBuilder& b, vec3 face, float spacing, float size) {
  for (float side : {-1.0f, 1.0f}) {
    const vec3 c = face + vec3(side * spacing, 0, 0);
    b.color(kEye).sphere(c, vec3(size), 6, 8);
    // The highlight sits up and towards +x on both eyes, not mirrored, as if lit from one side. It
    // reaches 0.7 + 0.35 = 1.05 eye radii forward, so it pokes out of the eye.
    b.color(kShine).sphere(c + vec3(size * 0.35f, size * 0.35f, -size * 0.7f), vec3(size * 0.35f), 4, 6);
  }
}

void cheeks(MeshBuilder& b, vec3 face, float spacing, float size) {
  // The blush colour is still set on return, so a part added afterwards must choose its own.
  b.color(kBlush);
  for (float side : {-1.0f, 1.0f})
    b.sphere(face + vec3(side * spacing, 0, 0), vec3(size, size * 0.6f, size * 0.4f), 4, 6);
}

platform::MeshData chick() {
  MeshBuilder b(kPetMeshes[0]);
  const vec4 yellow = vertexRgb(1.0f, 0.86f, 0.2f), orange = vertexRgb(1.0f, 0.5f, 0.1f);
  b.color(yellow).sphere({0, 0.4f, 0}, vec3(0.4f, 0.38f, 0.38f), 8, 12);
  b.sphere({0, 0.82f, -0.02f}, vec3(0.26f), 8, 12);
  b.cone({0, 1.05f, 0}, 0.05f, 0.14f, 5);                                                                  // tuft
  for (float side : {-1.0f, 1.0f}) b.sphere({side * 0.4f, 0.42f, 0.02f}, vec3(0.08f, 0.2f, 0.16f), 5, 8);  // wings
  b.color(orange).transform(at({0, 0.8f, -0.24f}, -90.0f)).cone({0, 0, 0}, 0.07f, 0.16f, 6);
  // Without this reset the feet would be placed in the beak's tipped space. The orange is kept for
  // them on purpose: no new colour is set.
  b.transform(mat4(1.0f));
  for (float side : {-1.0f, 1.0f}) b.box({side * 0.14f, 0.03f, -0.06f}, {0.12f, 0.06f, 0.2f});
  eyes(b, {0, 0.9f, -0.22f}, 0.1f, 0.045f);
  cheeks(b, {0, 0.8f, -0.22f}, 0.17f, 0.05f);
  return b.build();
}

platform::MeshData cat() {
  MeshBuilder b(kPetMeshes[1]);
  const vec4 fur = vertexRgb(1.0f, 0.62f, 0.28f), light = vertexRgb(1.0f, 0.9f, 0.78f),
             pink = vertexRgb(1.0f, 0.6f, 0.7f);
  b.color(fur).sphere({0, 0.32f, 0.05f}, vec3(0.3f, 0.3f, 0.36f), 8, 12);
  b.sphere({0, 0.72f, -0.08f}, vec3(0.32f, 0.28f, 0.28f), 8, 12);
  for (float side : {-1.0f, 1.0f}) {
    // A negative turn about z leans the top towards +x, so -side * 20 tilts both ears outward.
    b.transform(at({side * 0.2f, 0.9f, -0.08f}, 0.0f, -side * 20.0f)).cone({0, 0, 0}, 0.1f, 0.22f, 4);
    b.color(pink).transform(at({side * 0.2f, 0.92f, -0.12f}, 0.0f, -side * 20.0f)).cone({0, 0, 0}, 0.05f, 0.14f, 4);
    // Puts the fur colour back for the second ear and, after the loop, for the tail.
    b.color(fur);
  }
  // The cylinder is shifted 0.2 along its own axis before the turn, so the tail swings about a
  // point near the body and leans backwards.
  b.transform(at({0, 0.4f, 0.38f}, 35.0f)).cylinder({0, 0.2f, 0}, 0.05f, 0.45f, 6);  // tail
  b.transform(mat4(1.0f));
  b.color(light).sphere({0, 0.64f, -0.32f}, vec3(0.13f, 0.09f, 0.06f), 5, 8);  // muzzle
  b.color(pink).sphere({0, 0.68f, -0.37f}, vec3(0.035f), 4, 6);
  for (float side : {-1.0f, 1.0f}) b.color(light).sphere({side * 0.14f, 0.06f, -0.2f}, vec3(0.08f, 0.06f, 0.1f), 4, 6);
  eyes(b, {0, 0.77f, -0.31f}, 0.12f, 0.045f);
  return b.build();
}

platform::MeshData bunny() {
  MeshBuilder b(kPetMeshes[2]);
  const vec4 white = vertexRgb(0.97f, 0.97f, 1.0f), pink = vertexRgb(1.0f, 0.62f, 0.74f);
  b.color(white).sphere({0, 0.3f, 0.04f}, vec3(0.32f, 0.3f, 0.34f), 8, 12);
  b.sphere({0, 0.66f, -0.06f}, vec3(0.26f), 8, 12);
  b.sphere({0, 0.28f, 0.38f}, vec3(0.1f), 5, 8);  // tail
  for (float side : {-1.0f, 1.0f}) {
    // Centred 0.22 above the joint with a half-height of 0.24, the ear turns about its lower end
    // and not its middle.
    b.color(white)
        .transform(at({side * 0.11f, 0.86f, 0.0f}, 0.0f, -side * 10.0f))
        .sphere({0, 0.22f, 0}, vec3(0.07f, 0.24f, 0.05f), 6, 8);
    // Set 0.03 further forward with a half-depth of 0.03, the pink part reaches 0.06 and comes
    // through the white ear, which ends at 0.05.
    b.color(pink)
        .transform(at({side * 0.11f, 0.86f, -0.03f}, 0.0f, -side * 10.0f))
        .sphere({0, 0.22f, 0}, vec3(0.04f, 0.18f, 0.03f), 5, 6);
  }
  b.transform(mat4(1.0f));
  b.color(pink).sphere({0, 0.62f, -0.31f}, vec3(0.035f, 0.025f, 0.02f), 4, 6);
  for (float side : {-1.0f, 1.0f}) b.color(white).sphere({side * 0.14f, 0.05f, -0.2f}, vec3(0.09f, 0.06f, 0.12f), 4, 6);
  eyes(b, {0, 0.7f, -0.26f}, 0.1f, 0.045f);
  cheeks(b, {0, 0.6f, -0.25f}, 0.15f, 0.045f);
  return b.build();
}

platform::MeshData frog() {
  MeshBuilder b(kPetMeshes[3]);
  const vec4 green = vertexRgb(0.35f, 0.82f, 0.3f), belly = vertexRgb(0.82f, 0.95f, 0.55f),
             mouth = vertexRgb(0.55f, 0.12f, 0.2f);
  b.color(green).sphere({0, 0.3f, 0}, vec3(0.42f, 0.3f, 0.38f), 8, 12);
  b.color(belly).sphere({0, 0.24f, -0.2f}, vec3(0.3f, 0.2f, 0.2f), 6, 10);
  for (float side : {-1.0f, 1.0f}) {
    const vec3 eye(side * 0.2f, 0.6f, -0.12f);
    b.color(green).sphere(eye, vec3(0.14f), 6, 10);
    // The frog does not use eyes(): here kShine is the white of the eye. Each layer is smaller but
    // reaches further forward from the eye's centre, 0.14 for the green, 0.18 for the white and
    // 0.205 for the pupil, so each shows through the one before.
    b.color(kShine).sphere(eye + vec3(0, 0.02f, -0.1f), vec3(0.08f), 5, 8);
    b.color(kEye).sphere(eye + vec3(0, 0.02f, -0.16f), vec3(0.045f), 4, 6);
    b.color(green).sphere({side * 0.34f, 0.08f, 0.05f}, vec3(0.16f, 0.08f, 0.24f), 5, 8);  // legs
  }
  // At this height the middle of the body ends near z = -0.37, so the thin box straddles the
  // surface and shows as a line.
  b.color(mouth).box({0, 0.36f, -0.37f}, {0.3f, 0.03f, 0.03f});
  cheeks(b, {0, 0.4f, -0.33f}, 0.24f, 0.05f);
  return b.build();
}

platform::MeshData penguin() {
  MeshBuilder b(kPetMeshes[4]);
  const vec4 dark = vertexRgb(0.12f, 0.14f, 0.26f), white = vertexRgb(0.97f, 0.97f, 1.0f),
             orange = vertexRgb(1.0f, 0.55f, 0.1f);
  b.color(dark).sphere({0, 0.48f, 0}, vec3(0.32f, 0.46f, 0.3f), 8, 12);
  // The white reaches z = -0.32 against -0.3 for the dark body but is narrower, so it comes
  // through at the front as a belly.
  b.color(white).sphere({0, 0.42f, -0.12f}, vec3(0.24f, 0.36f, 0.2f), 8, 12);
  b.sphere({0, 0.74f, -0.14f}, vec3(0.2f, 0.14f, 0.16f), 6, 10);  // face
  for (float side : {-1.0f, 1.0f}) {
    // The sign is opposite to that of the cat's and bunny's ears: side * 20 swings the lower ends
    // of the wings outward.
    b.color(dark)
        .transform(at({side * 0.32f, 0.5f, 0}, 0.0f, side * 20.0f))
        .sphere({0, 0, 0}, vec3(0.06f, 0.24f, 0.14f), 5, 8);
  }
  // The orange set here carries over to the feet, while the transform must be reset for them.
  b.transform(at({0, 0.66f, -0.28f}, -90.0f)).color(orange).cone({0, 0, 0}, 0.06f, 0.14f, 6);
  b.transform(mat4(1.0f));
  for (float side : {-1.0f, 1.0f}) b.box({side * 0.12f, 0.03f, -0.08f}, {0.14f, 0.06f, 0.2f});
  eyes(b, {0, 0.78f, -0.27f}, 0.09f, 0.04f);
  cheeks(b, {0, 0.68f, -0.27f}, 0.15f, 0.04f);
  return b.build();
}

void addPetMeshes(platform::MeshLibrary& library) {
  // The loop variable is one function pointer type, so each builder must take no arguments and
  // return MeshData. The mesh name comes from the index used inside the builder, not from the
  // order here.
  for (auto make : {chick, cat, bunny, frog, penguin}) library.add(make());
}

// Built when a run first looks for one of them, not at every start.
[[maybe_unused]] const bool kPetMeshesAdded = platform::MeshLibrary::addToSharedOnFirstMiss(addPetMeshes, kPetMeshes);

}  // namespace

}  // namespace game
