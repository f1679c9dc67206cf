#pragma once
#include <vector>

#include "platform/core/World.h"

namespace platform {

class Animator;

// Advances every active animator once per frame, after routines.
class AnimatorSystem : public WorldSystem {
 public:
  AnimatorSystem() { animators_.reserve(512); }
  void update(World&, float dt) override;
  const std::vector<Animator*>& animators() const { return animators_; }

 private:
  friend class Animator;
  std::vector<Animator*> animators_;
};

}  // namespace platform
