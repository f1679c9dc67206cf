#pragma once
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/MeshData.h"

namespace platform {

// Meshes by name. Built in: "Cube", "Sphere", "Cylinder", "Capsule", "Plane", "Quad", "Road",
// "GatePanel", "SawDisc", "Spikes", "Coin", "Disc" and the skinned "Humanoid" (see MeshBuilder.h).
class MeshLibrary {
 public:
  MeshLibrary();

  // -1 when unknown.
  int find(std::string_view name) const;
  const MeshData& get(int id) const;
  // Replaces a mesh of the same name; renderers re-upload by `version(id)`.
  int add(MeshData mesh);
  unsigned version(int id) const;
  size_t size() const { return meshes_.size(); }

  // A mesh built at run time (a combined mesh) under a fresh name "<name>#<serial>"; its slot is
  // reused after `release`, so scene after scene of combined meshes does not grow the library.
  int addRuntime(MeshData mesh);
  // Empties a runtime mesh's slot; built-in meshes are never released.
  void release(int id);

  static MeshLibrary& shared();
  // A set of meshes the shared library adds, all at once, the first time it is asked for one of
  // `names` (the set's own): only runs that look for one of them pay for building them. For
  // static initialisation (it does not build the library; `names` must outlive it); returns true.
  static bool addToSharedOnFirstMiss(void (*addMeshes)(MeshLibrary&), std::span<const char* const> names);

 private:
  int findLoaded(std::string_view name) const;

  std::vector<MeshData> meshes_;
  std::vector<unsigned> versions_;
  std::vector<bool> runtime_;
  std::vector<int> freeSlots_;
  // Every loaded mesh's slot by its name: a level's combined meshes make a linear search slow.
  std::map<std::string, int, std::less<>> slotByName_;
  unsigned runtimeSerial_ = 0;
};

}  // namespace platform
