#pragma once
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/math/Math.h"
#include "render/MeshCombiningAreaSpawner.h"

namespace game {

// Decorates the ground beside the road on its first frame: has the spawner spread its items
// here, scatters them over the area with random turns, sizes and palette colours, then merges
// the whole area into one mesh.
class DecorationArea : public platform::Component {
 public:
  platform::Ref<MeshCombiningAreaSpawner> spawner;  // the one on this object when not set
  platform::Vec2 extent{4.0f, 9.0f};                // half sizes along x and z
  float roadHalfWidth = 0.0f;                       // a strip |x| < this along the middle stays clear
  platform::Vec3 rotationLimits{0.0f, 180.0f, 0.0f};
  platform::Vec2 scaleRange{0.8f, 1.25f};

  void onStart() override;
};

}  // namespace game
