/*
 * Keeps one component per world as the holder of a shared particle effect. onCreated claims the
 * slot in the world's state, onDestroyed frees it, and the static play call goes through the slot,
 * so callers need no reference.
 */
#include "render/PlusOneParticleSystem.h"

#include "platform/core/World.h"
#include "platform/data/Reflect.h"

namespace game {

PLATFORM_REGISTER_COMPONENT(PlusOneParticleSystem) {
  t.field("plusOneParticleSystem", &PlusOneParticleSystem::plusOneParticleSystem);
  t.method("PlayHere", &PlusOneParticleSystem::PlayHere);
}

void PlusOneParticleSystem::onCreated() {
  Statics& s = statics(world());
  if (s.instance) {
    // Takes the whole object away, including its other components, and leaves the slot with the
    // first instance.
    world().destroy(&gameObject());
    return;
  }
  s.instance = this;
}

// The instance of the previous scene is gone with it; the next scene's first one takes over.
void PlusOneParticleSystem::onDestroyed() {
  Statics& s = statics(world());
  // A rejected duplicate also ends up here and must not clear the slot of the instance that is
  // still in use.
  if (s.instance == this) s.instance = nullptr;
}

void PlusOneParticleSystem::PlayPlusOneParticles(platform::World& world, const platform::Vec3& position) {
  PlusOneParticleSystem* instance = statics(world).instance;
  if (!instance || !instance->plusOneParticleSystem) return;
  platform::ParticleEffect& effect = *instance->plusOneParticleSystem.get();
  effect.gameObject().setPosition(position);
  effect.play();
}

void PlusOneParticleSystem::PlayHere() { PlayPlusOneParticles(world(), gameObject().position()); }

}  // namespace game
