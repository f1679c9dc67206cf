#pragma once
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/math/Math.h"

namespace platform {

// Keeps its object (a camera) behind and above `target`, looking ahead of it. Applied by the
// render system after every update of the frame, so it sees where the target ended up.
class CameraFollow final : public Component {
 public:
  Ref<GameObject> target;
  Vec3 offset{0.0f, 10.0f, -10.0f};
  Vec3 lookAhead{0.0f, 0.0f, 6.0f};
  // Share of the target's sideways motion the camera follows; 0 keeps the road centred.
  float followSideways = 0.3f;
  // 1/s; 0 snaps.
  float smoothing = 6.0f;
  // Extra distance back along the offset's direction (a wider view), reached with the same
  // smoothing as any other move of the wanted placement.
  float pullBack = 0.0f;
  // Added to the placement after the smoothing, so that a shake is not smoothed away.
  Vec3 shake{0.0f};

  // Moves toward the wanted placement by the frame's share of `smoothing`.
  void follow(float dt);
  // Jumps to the wanted placement at once (scene start).
  void snap() { follow(0.0f); }

 private:
  bool placed_ = false;
  Vec3 shaken_{0.0f};
};

}  // namespace platform
