#include "platform/app/Engine.h"

#include "platform/audio/AudioSystem.h"
#include "platform/anim/Animator.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/gfx/RenderSystem.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/UiSystem.h"

namespace platform {

void installEngineSystems(World& world, const EngineOptions& options) {
  world.addSystem<PhysicsSystem>();
  world.addSystem<TweenSystem>();
  world.addSystem<UiSystem>(world);
  world.addSystem<AnimatorSystem>();
  world.addSystem<ParticleSystem>();
  world.addSystem<AudioSystem>(options.audio ? AudioMode::Default : AudioMode::Silent);
  // Headless worlds count what they would draw; the window loop swaps in the GL back end.
  world.addSystem<RenderSystem>(world);
}

}  // namespace platform
