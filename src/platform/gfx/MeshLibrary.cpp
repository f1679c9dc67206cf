#include "platform/gfx/MeshLibrary.h"

#include <cassert>

#include "platform/gfx/Humanoid.h"
#include "platform/gfx/MeshBuilder.h"

namespace platform {

MeshLibrary::MeshLibrary() {
  for (auto make : {makeCube, makeSphere, makeCylinder, makeCapsule, makePlane, makeQuad, makeRoad, makeGatePanel,
                    makeSawDisc, makeSpikes, makeCoin, makeDisc, makeHumanoid})
    add(make());
}

int MeshLibrary::find(std::string_view name) const {
  for (size_t i = 0; i < meshes_.size(); ++i)
    if (meshes_[i].name == name) return int(i);
  return -1;
}

const MeshData& MeshLibrary::get(int id) const {
  assert(id >= 0 && size_t(id) < meshes_.size() && "mesh id out of range");
  return meshes_[size_t(id)];
}

int MeshLibrary::add(MeshData mesh) {
  const int existing = find(mesh.name);
  if (existing >= 0) {
    meshes_[size_t(existing)] = std::move(mesh);
    ++versions_[size_t(existing)];
    return existing;
  }
  meshes_.push_back(std::move(mesh));
  versions_.push_back(1);
  return int(meshes_.size() - 1);
}

unsigned MeshLibrary::version(int id) const { return versions_[size_t(id)]; }

MeshLibrary& MeshLibrary::shared() {
  static MeshLibrary library;
  return library;
}

}  // namespace platform
