/*
 * Connects renderer components to the render system, the mesh and material libraries, and the
 * component registry. Renderers join the system's list while enabled and turn their mesh and
 * material names into ids on demand, keeping the last answer. A renderer can also own a run-time
 * mesh, which it gives back when it adopts another or is destroyed. The registrations at the end
 * expose the fields and attach checks that report unknown or unsuitable names.
 */
#include "platform/gfx/MeshRenderer.h"

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Content.h"
#include "platform/data/Reflect.h"
#include "platform/gfx/Material.h"
#include "platform/gfx/MeshLibrary.h"
#include "platform/gfx/RenderSystem.h"
#include "platform/gfx/SkinnedMeshRenderer.h"

namespace platform {
namespace {
// Searches by name only when the name differs from the last one resolved. A miss is kept too: -1
// stands until the name changes. An empty name equals the initial cache and gives -1 without a
// search.
int resolveMesh(const std::string& name, std::string& resolved, int& id) {
  if (name != resolved) {
    resolved = name;
    id = MeshLibrary::shared().find(name);
  }
  return id;
}
}  // namespace

int Renderer::materialId(const MaterialLibrary& library) const {
  // The id is an index into one particular library, so the cache is keyed by the library's address
  // as well as the name.
  if (material != resolvedName_ || &library != resolvedIn_) {
    resolvedName_ = material;
    resolvedIn_ = &library;
    resolvedId_ = library.find(material);
  }
  return resolvedId_;
}

void Renderer::onEnable() {
  if (auto* system = world().system<RenderSystem>()) system->add(this);
}

void Renderer::onDisable() {
  if (auto* system = world().system<RenderSystem>()) system->remove(this);
}

void Renderer::onDestroyed() {
  // The library ignores -1, so a renderer that owns no mesh needs no test here.
  MeshLibrary::shared().release(ownedMesh_);
  ownedMesh_ = -1;
}

std::string Renderer::adoptMesh(MeshData data) {
  MeshLibrary& library = MeshLibrary::shared();
  // Releasing first lets addRuntime take the freed slot again. The id then stays the same, but the
  // name gets a new serial, say "Decor#4" to "Decor#5", and that change of name is what makes
  // resolveMesh look it up again.
  library.release(ownedMesh_);
  ownedMesh_ = library.addRuntime(std::move(data));
  return library.get(ownedMesh_).name;
}

int MeshRenderer::meshId() const { return resolveMesh(mesh, resolvedMesh_, resolvedMeshId_); }

int SkinnedMeshRenderer::meshId() const { return resolveMesh(mesh, resolvedMesh_, resolvedMeshId_); }

const Animator* SkinnedMeshRenderer::animator() const {
  // The flag is separate from the reference so that a search that found no animator is remembered
  // too, and is not repeated on each call.
  if (!animatorSearched_) {
    animator_ = gameObject().getComponentInParent<Animator>();
    animatorSearched_ = true;
  }
  return animator_.get();
}

void SkinnedMeshRenderer::selectMaterial(int index) {
  if (index < 0 || size_t(index) >= materials.size()) {
    Log::error("render: " + gameObject().path() + ": no skin material " + std::to_string(index));
    return;
  }
  // Only the name is set; materialId() notices the difference and resolves it the next time it is
  // called.
  material = materials[size_t(index)];
}

// Returns an empty string when the name is fine. The lookup may make the shared library build a
// lazy set that holds the name.
std::string checkMeshName(const std::string& mesh, bool skinned) {
  const int id = MeshLibrary::shared().find(mesh);
  if (id < 0) return "unknown mesh \"" + mesh + "\"";
  if (MeshLibrary::shared().get(id).skinned != skinned)
    return "mesh \"" + mesh + "\" is " + (skinned ? "not skinned" : "skinned: use SkinnedMeshRenderer");
  return "";
}

std::string checkMaterialName(const World& world, const std::string& material) {
  bool found = false;
  if (const RenderSystem* system = world.system<RenderSystem>()) {
    found = system->materials().find(material) >= 0;
  } else {
    // A world that draws nothing (the validator's scratch world): the content's own list. A
    // broken materials.json shows as unknown names here; the render system logs it.
    MaterialLibrary library;
    library.loadFile((Content::currentRoot() / "materials.json").string());
    found = library.find(material) >= 0;
  }
  return found ? "" : "unknown material \"" + material + "\"";
}

// Registers the fields both renderer types share, through T so that the member pointers belong to
// the component being registered.
template <class T>
void rendererFields(TypeBuilder<T>& t) {
  t.template field<std::string>("material", &T::material);
  t.template field<Vec4>("color", &T::color);
}

PLATFORM_REGISTER_COMPONENT(MeshRenderer) {
  t.field("mesh", &MeshRenderer::mesh);
  rendererFields(t);
  t.check([](const MeshRenderer& r) { return checkMeshName(r.mesh, false); });
  t.check([](const MeshRenderer& r) { return checkMaterialName(r.world(), r.material); });
}

PLATFORM_REGISTER_COMPONENT(SkinnedMeshRenderer) {
  t.field("mesh", &SkinnedMeshRenderer::mesh);
  rendererFields(t);
  t.field("materials", &SkinnedMeshRenderer::materials);
  t.field("bindPose", &SkinnedMeshRenderer::bindPose);
  t.method("SelectMaterial", &SkinnedMeshRenderer::selectMaterial);
  t.check([](const SkinnedMeshRenderer& r) { return checkMeshName(r.mesh, true); });
  // Reports the first bad name only. The current material comes first; a name from the list gets a
  // "materials: " prefix to tell the two apart.
  t.check([](const SkinnedMeshRenderer& r) -> std::string {
    if (auto e = checkMaterialName(r.world(), r.material); !e.empty()) return e;
    for (const std::string& m : r.materials)
      if (auto e = checkMaterialName(r.world(), m); !e.empty()) return "materials: " + e;
    return "";
  });
}

}  // namespace platform
