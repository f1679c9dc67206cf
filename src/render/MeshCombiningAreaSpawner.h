#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/math/Math.h"
#include "platform/data/Values.h"

namespace game {

// Fills an area with copies of one decorative template and merges prepared objects' meshes so
// each draws as one mesh.
class MeshCombiningAreaSpawner : public platform::Component {
 public:
  platform::TemplateRef itemToSpread;
  int numItemsToSpawn = 10;
  std::vector<platform::Ref<platform::GameObject>> meshColorObjects;
  std::vector<platform::Ref<platform::GameObject>> gameObjectsToCombine;

  void SpreadColorAndCombine(const platform::Vec3& position, platform::GameObject* parent);
  // Merges the meshes below `obj` into obj's own renderer (added when it has none) and hides
  // their objects. Colours are baked into the vertices, so the merge draws with one material.
  void CombineMeshes(platform::GameObject* obj);
  // The transform's rotation turned by random angles within +-limits (degrees) per axis.
  platform::Quat RandomizeByAxis(const platform::Vec3& randomRotationConstraints,
                                 const platform::GameObject& transformToRotate) const;

  // Scene binding: spreads at this object's position under this object, then combines.
  void SpreadHere();
  int SpawnedCount() const { return int(gameObjectsToCombine.size()); }

 private:
  void SpreadItem(const platform::Vec3& position, platform::GameObject* parent);
};

}  // namespace game
