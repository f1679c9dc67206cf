#pragma once
#include <vector>

#include "platform/core/World.h"
#include "platform/gfx/DrawList.h"

namespace platform {

class ParticleEffect;

// Advances every active particle effect once per frame, after routines.
class ParticleSystem : public WorldSystem, public DrawSource {
 public:
  ParticleSystem() { effects_.reserve(512); }
  void update(World&, float dt) override;
  // Live particles as camera-facing sprites, shaped by each effect's ParticleLook.
  void draw(World& world, DrawList& list) override;
  const std::vector<ParticleEffect*>& effects() const { return effects_; }

 private:
  friend class ParticleEffect;
  std::vector<ParticleEffect*> effects_;
};

}  // namespace platform
