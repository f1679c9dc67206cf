#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/gfx/MeshData.h"
#include "platform/gfx/Renderer.h"
#include "platform/math/Math.h"

namespace platform {

class Animator;
class MaterialLibrary;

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

}  // namespace platform
