/*
 * Stores meshes in slots whose number is the mesh id, with a name index beside them and a version
 * per slot that rises whenever its content changes. Meshes made at run time get unique names and
 * give their slots back on release, so an id may later stand for another mesh. The shared library
 * also holds sets of meshes that are built only when a lookup by name misses.
 */
#include "platform/gfx/MeshLibrary.h"

#include <algorithm>

#include <cassert>
#include <string>

#include "platform/gfx/Humanoid.h"
#include "platform/gfx/MeshBuilder.h"

namespace platform {

namespace {
struct LazySet {
  void (*addMeshes)(MeshLibrary&);
  std::span<const char* const> names;
};
// A static inside a function is created on first use, so sets can register from other files'
// static initialisers in whatever order those run.
std::vector<LazySet>& sharedOnFirstMiss() {
  static std::vector<LazySet> adders;
  return adders;
}
// Null until shared() has run; find() compares against it so that other library instances do not
// trigger the lazy sets.
MeshLibrary* gSharedLibrary = nullptr;
}  // namespace

MeshLibrary::MeshLibrary() {
  for (auto make : {makeCube, makeSphere, makeCylinder, makeCapsule, makePlane, makeQuad, makeRoad, makeGatePanel,
                    makeSawDisc, makeSpikes, makeCone, makeClub, makeCoin, makeDisc, makeHumanoid})
    add(make());
}

int MeshLibrary::find(std::string_view name) const {
  const int id = findLoaded(name);
  if (id >= 0 || name.empty() || this != gSharedLibrary) return id;
  auto& sets = sharedOnFirstMiss();
  for (size_t i = 0; i < sets.size(); ++i) {
    if (std::find(sets[i].names.begin(), sets[i].names.end(), name) == sets[i].names.end()) continue;
    // Taken out first: the set's own add() calls look names up too.
    const auto addMeshes = sets[i].addMeshes;
    // Erasing also means a set is built at most once. If it does not add the name after all, the
    // lookup below gives -1.
    sets.erase(sets.begin() + std::ptrdiff_t(i));
    addMeshes(*gSharedLibrary);
    return findLoaded(name);
  }
  return -1;
}

int MeshLibrary::findLoaded(std::string_view name) const {
  if (name.empty()) return -1;  // released slots have no name
  const auto it = slotByName_.find(name);
  return it == slotByName_.end() ? -1 : it->second;
}

// The reference points into the vector, so an add that grows the vector invalidates it.
const MeshData& MeshLibrary::get(int id) const {
  assert(id >= 0 && size_t(id) < meshes_.size() && "mesh id out of range");
  return meshes_[size_t(id)];
}

int MeshLibrary::add(MeshData mesh) {
  const int existing = findLoaded(mesh.name);
  if (existing >= 0) {
    meshes_[size_t(existing)] = std::move(mesh);
    ++versions_[size_t(existing)];
    return existing;
  }
  // A mesh without a name is stored but not indexed, and can be reached only by its id.
  if (!mesh.name.empty()) slotByName_.emplace(mesh.name, int(meshes_.size()));
  meshes_.push_back(std::move(mesh));
  versions_.push_back(1);
  runtime_.push_back(false);
  return int(meshes_.size() - 1);
}

int MeshLibrary::addRuntime(MeshData mesh) {
  mesh.name += "#" + std::to_string(++runtimeSerial_);
  if (freeSlots_.empty()) {
    const int id = add(std::move(mesh));
    runtime_[size_t(id)] = true;
    return id;
  }
  const int id = freeSlots_.back();
  freeSlots_.pop_back();
  slotByName_.emplace(mesh.name, id);
  meshes_[size_t(id)] = std::move(mesh);
  // The version carries on from the slot's earlier use instead of restarting at 1, so a renderer
  // that uploaded the old mesh under this id sees a change.
  ++versions_[size_t(id)];
  return id;
}

void MeshLibrary::release(int id) {
  // The empty name marks a slot that is already free. Without that test a second release would
  // list the slot twice, and two later meshes would share it.
  if (id < 0 || size_t(id) >= meshes_.size() || !runtime_[size_t(id)] || meshes_[size_t(id)].name.empty()) return;
  slotByName_.erase(meshes_[size_t(id)].name);
  meshes_[size_t(id)] = MeshData{};
  ++versions_[size_t(id)];
  freeSlots_.push_back(id);
}

unsigned MeshLibrary::version(int id) const { return versions_[size_t(id)]; }

MeshLibrary& MeshLibrary::shared() {
  static MeshLibrary library;
  gSharedLibrary = &library;
  return library;
}

bool MeshLibrary::addToSharedOnFirstMiss(void (*addMeshes)(MeshLibrary&), std::span<const char* const> names) {
  sharedOnFirstMiss().push_back({addMeshes, names});
  return true;
}

}  // namespace platform
