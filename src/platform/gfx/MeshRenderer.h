#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/math/Math.h"
#include "platform/gfx/MeshData.h"

namespace platform {

class Animator;
class MaterialLibrary;

// What every visible component shares: a material from content/materials.json and a tint.
// Disabling the component hides it.
class Renderer : public Component {
 public:
  std::string material = "Default";
  Vec4 color{1.0f};  // multiplies the material colour

  void setMaterial(std::string name) { material = std::move(name); }
  // The render system asks every frame; a flag is cheaper than a cast.
  bool isSkinned() const { return skinned_; }
  // Id of `material` in the library (the world's, see RenderSystem::materials), re-resolved
  // only when the name or the library changes; -1 when unknown.
  int materialId(const MaterialLibrary& library) const;

  void onEnable() override;
  void onDisable() override;
  void onDestroyed() override;

 protected:
  // Registers a mesh built at run time and returns its library name; the renderer owns it and
  // releases it when given another one or when destroyed.
  std::string adoptMesh(MeshData data);
  explicit Renderer(bool skinned) : skinned_(skinned) {}

 private:
  bool skinned_;
  int ownedMesh_ = -1;
  mutable std::string resolvedName_;
  mutable const MaterialLibrary* resolvedIn_ = nullptr;
  mutable int resolvedId_ = -1;
};

class MeshRenderer : public Renderer {
 public:
  MeshRenderer() : Renderer(false) {}
  std::string mesh = "Cube";  // a name of MeshLibrary
  int meshId() const;
  // Draws `data` from now on (a combined mesh); the renderer owns it.
  void setMesh(MeshData data) { mesh = adoptMesh(std::move(data)); }

 private:
  mutable std::string resolvedMesh_;
  mutable int resolvedMeshId_ = -1;
};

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

// Names of the mesh and material a renderer asks for, checked against the libraries: the
// materials against those of the world's render system, else of the current content.
std::string checkMeshName(const std::string& mesh, bool skinned);
std::string checkMaterialName(const World& world, const std::string& material);

}  // namespace platform
