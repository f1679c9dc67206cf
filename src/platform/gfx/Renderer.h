#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/gfx/MeshData.h"
#include "platform/math/Math.h"

namespace platform {

class MaterialLibrary;
class World;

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

// Names of the mesh and material a renderer asks for, checked against the libraries: the
// materials against those of the world's render system, else of the current content.
std::string checkMeshName(const std::string& mesh, bool skinned);
std::string checkMaterialName(const World& world, const std::string& material);

}  // namespace platform
