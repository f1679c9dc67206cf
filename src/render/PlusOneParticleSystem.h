#pragma once
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/math/Math.h"
#include "platform/core/World.h"
#include "platform/fx/ParticleEffect.h"

namespace game {

// The one shared "+1" burst of a scene: the first instance created serves every call; later
// ones remove themselves.
class PlusOneParticleSystem : public platform::Component {
 public:
  platform::Ref<platform::ParticleEffect> plusOneParticleSystem;

  // Moves the shared effect to `position` and plays it; nothing without a live instance.
  static void PlayPlusOneParticles(platform::World& world, const platform::Vec3& position);
  // The design's class-level fields: one set per world, outliving scene loads.
  struct Statics {
    PlusOneParticleSystem* instance = nullptr;
  };
  static Statics& statics(platform::World& world) { return world.state<Statics>(); }
  static PlusOneParticleSystem* current(platform::World& world) { return statics(world).instance; }

  void onCreated() override;
  void onDestroyed() override;
  // Plays the shared effect at this object's position (for scene bindings and automation).
  void PlayHere();
};

}  // namespace game
