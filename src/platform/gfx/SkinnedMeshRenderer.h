#pragma once
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/gfx/Renderer.h"

namespace platform {

class Animator;

// A skinned mesh posed from the Animator on its object or an ancestor (its idle clip without
// one). `materials` lists the skins that selectMaterial picks from.
class SkinnedMeshRenderer : public Renderer {
 public:
  SkinnedMeshRenderer() : Renderer(true) {}
  std::string mesh = "Humanoid";
  std::vector<std::string> materials;
  // Drawn unanimated. A combined group shares one skeleton, and a pose would turn every figure
  // about the first one's joints.
  bool bindPose = false;

  // Wears materials[index]; an index outside the list is ignored and logged.
  void selectMaterial(int index);
  int meshId() const;
  // Draws `data` (a skinned mesh with a skeleton) from now on; the renderer owns it.
  void setMesh(MeshData data) { mesh = adoptMesh(std::move(data)); }
  // The Animator on this object or the nearest ancestor, looked up once.
  const Animator* animator() const;

 private:
  mutable Ref<Animator> animator_;
  mutable bool animatorSearched_ = false;
  mutable std::string resolvedMesh_;
  mutable int resolvedMeshId_ = -1;
};

}  // namespace platform
