/*
 * Spawns copies of a template under a parent and bakes the meshes below chosen objects into one
 * mesh each. SpreadColorAndCombine creates all copies before it merges anything, so copies spawned
 * under an object listed in meshColorObjects are part of that object's merge. SpreadItem records
 * each copy in gameObjectsToCombine, which grows from call to call and serves the count;
 * CombineMeshes works from the object's children instead.
 */
#include "render/MeshCombiningAreaSpawner.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/data/Content.h"
#include "platform/data/Reflect.h"
#include "platform/gfx/Material.h"
#include "platform/gfx/MeshCombiner.h"
#include "platform/gfx/MeshLibrary.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/gfx/RenderSystem.h"

namespace game {

PLATFORM_REGISTER_COMPONENT(MeshCombiningAreaSpawner) {
  t.field("itemToSpread", &MeshCombiningAreaSpawner::itemToSpread);
  t.field("numItemsToSpawn", &MeshCombiningAreaSpawner::numItemsToSpawn);
  t.field("meshColorObjects", &MeshCombiningAreaSpawner::meshColorObjects);
  t.method("SpreadHere", &MeshCombiningAreaSpawner::SpreadHere);
  t.method("SpawnedCount", &MeshCombiningAreaSpawner::SpawnedCount);
  // Zero is allowed: nothing is spawned, but the listed objects are still merged.
  t.check([](const MeshCombiningAreaSpawner& s) -> std::string {
    return s.numItemsToSpawn < 0 ? "numItemsToSpawn must not be negative" : "";
  });
}

void MeshCombiningAreaSpawner::SpreadColorAndCombine(const platform::Vec3& position, platform::GameObject* parent) {
  for (int i = 0; i < numItemsToSpawn; ++i) SpreadItem(position, parent);
  for (const auto& obj : meshColorObjects)
    if (obj) CombineMeshes(obj.get());
}

void MeshCombiningAreaSpawner::SpreadItem(const platform::Vec3& position, platform::GameObject* parent) {
  platform::GameObject* copy = platform::instantiate(itemToSpread, position, platform::Quat(1, 0, 0, 0));
  // A failed spawn is left out of the list, so SpawnedCount can be lower than numItemsToSpawn.
  if (!copy) return;
  copy->setParent(parent, true);
  gameObjectsToCombine.emplace_back(copy);
}

void MeshCombiningAreaSpawner::SpreadHere() { SpreadColorAndCombine(gameObject().position(), &gameObject()); }

namespace {
// An inactive object ends the walk for its whole branch, so objects hidden by an earlier
// CombineMeshes are not collected again.
void collectRenderers(platform::GameObject& o, std::vector<platform::MeshRenderer*>& out) {
  if (!o.activeInHierarchy()) return;
  if (auto* r = o.getComponent<platform::MeshRenderer>()) out.push_back(r);
  for (platform::GameObject* child : o.children()) collectRenderers(*child, out);
}
}  // namespace

void MeshCombiningAreaSpawner::CombineMeshes(platform::GameObject* obj) {
  if (!obj) return;
  // Colours are baked from the world's materials; a world that draws nothing has none.
  const auto* renders = world().system<platform::RenderSystem>();
  // A named local and not a temporary, because `materials` may refer to it until the function
  // returns.
  const platform::MaterialLibrary fallback;
  const platform::MaterialLibrary& materials = renders ? renders->materials() : fallback;
  auto* own = obj->getComponent<platform::MeshRenderer>();
  if (!own) {
    own = obj->addComponent<platform::MeshRenderer>();
    // White and lit: the baked vertex colours show as they are.
    if (materials.find("Decor") >= 0) own->material = "Decor";
  }
  std::vector<platform::MeshRenderer*> renderers;
  // The walk starts at the children, so obj's own renderer, which receives the result, is neither
  // merged into itself nor hidden below.
  for (platform::GameObject* child : obj->children()) collectRenderers(*child, renderers);

  const platform::MeshLibrary& meshes = platform::MeshLibrary::shared();
  // Placements relative to obj, so the merge lies in obj's local space even when obj is turned
  // or scaled.
  const platform::Mat4 toLocal = obj->worldToLocal();
  std::vector<platform::CombinePart> parts;
  parts.reserve(renderers.size());
  for (platform::MeshRenderer* r : renderers) {
    const int mesh = r->meshId();
    const int material = r->materialId(materials);
    // A renderer without a mesh adds no part, yet its object is hidden with the others.
    if (mesh < 0) continue;
    // Material colour times the renderer's own tint, per channel: 0.5 and 0.5 bake as 0.25.
    // Without a material the tint is used alone.
    const platform::Vec4 color = (material >= 0 ? materials.get(material).color : platform::Vec4(1.0f)) * r->color;
    // The part holds the address of a library mesh, which must stay valid until combineMeshes has
    // read it; setMesh is called only after that. A child at world x = 12 under an unturned,
    // unscaled obj at x = 10 lands at x = 2.
    parts.push_back({&meshes.get(mesh), toLocal * r->gameObject().localToWorld(), 0, color});
  }
  for (platform::MeshRenderer* r : renderers) r->gameObject().setActive(false);

  platform::MeshData merged;
  merged.name = "Combined:" + obj->name();
  platform::combineMeshes(parts, merged);
  own->setMesh(std::move(merged));
  obj->setActive(true);
}

// Only returns the new rotation; the caller has to apply it. With limits (0, 180, 0), a yaw of 30
// and a draw of -50 give a yaw of -20. The three draws are separate statements to fix their order,
// which C++ would leave open for function arguments, and an axis with limit 0 still uses up its
// draw.
platform::Quat MeshCombiningAreaSpawner::RandomizeByAxis(const platform::Vec3& randomRotationConstraints,
                                                         const platform::GameObject& transformToRotate) const {
  const platform::Vec3 euler = platform::eulerDegrees(transformToRotate.rotation());
  const float x = platform::Random::range(-randomRotationConstraints.x, randomRotationConstraints.x);
  const float y = platform::Random::range(-randomRotationConstraints.y, randomRotationConstraints.y);
  const float z = platform::Random::range(-randomRotationConstraints.z, randomRotationConstraints.z);
  return platform::quatFromEulerDegrees(euler + platform::Vec3(x, y, z));
}

}  // namespace game
