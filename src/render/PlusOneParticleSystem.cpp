/*
 * Keeps a static pointer to the first component created, which later ones find set and so destroy
 * their own object, and sends each burst request, PlayHere's included, to the effect of that one
 * component.
 */
#include "render/PlusOneParticleSystem.h"

#include "platform/core/World.h"
#include "platform/data/Reflect.h"

namespace game {

PlusOneParticleSystem* PlusOneParticleSystem::instance = nullptr;

PLATFORM_REGISTER_COMPONENT(PlusOneParticleSystem) {
  t.field("plusOneParticleSystem", &PlusOneParticleSystem::plusOneParticleSystem);
  t.method("PlayHere", &PlusOneParticleSystem::PlayHere);
}

namespace {
[[maybe_unused]] const bool registeredReset = platform::StaticFields::addReset(PlusOneParticleSystem::resetForTests);
}

void PlusOneParticleSystem::onCreated() {
  if (instance) {
    world().destroy(&gameObject());
    return;
  }
  instance = this;
}

// The instance of the previous scene is gone with it; the next scene's first one takes over.
void PlusOneParticleSystem::onDestroyed() {
  // The test matters for duplicates: one that removes itself is destroyed too, and must not clear
  // the pointer to the instance still serving.
  if (instance == this) instance = nullptr;
}

void PlusOneParticleSystem::PlayPlusOneParticles(const platform::Vec3& position) {
  if (!instance || !instance->plusOneParticleSystem) return;
  platform::ParticleEffect& effect = *instance->plusOneParticleSystem.get();
  effect.gameObject().setPosition(position);
  effect.play();
}

void PlusOneParticleSystem::PlayHere() { PlayPlusOneParticles(gameObject().position()); }

}  // namespace game
