#include "platform/app/Engine.h"

#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorSystem.h"
#include "platform/audio/AudioSystem.h"
#include "platform/cloud/CloudService.h"
#include "platform/core/Services.h"
#include "platform/data/InstancePools.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/gfx/RenderSystem.h"
#include "platform/notify/NotificationService.h"
#include "platform/physics/CollisionWorld.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/store/SqliteStore.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/UiSystem.h"

namespace platform {

namespace {
// Hands what the device services finished on their threads to the frame, after routines and
// before tweens, so continuations see this frame's state.
class DeviceServicesSystem final : public WorldSystem {
 public:
  void update(World& world, float) override {
    if (CloudService* cloud = Services::of(world).cloud()) cloud->pump();
    if (NotificationService* notify = Services::of(world).notifications()) notify->pump();
  }
};
}  // namespace

void installEngineSystems(World& world, const EngineOptions& options) {
  world.addSystem<PhysicsSystem>();
  world.addSystem<DeviceServicesSystem>();
  world.addSystem<TweenSystem>();
  world.addSystem<UiSystem>(world);
  world.addSystem<AnimatorSystem>();
  world.addSystem<ParticleSystem>();
  world.addSystem<InstancePools>();
  world.addSystem<AudioSystem>(options.audio ? AudioMode::Default : AudioMode::Silent);
  // Headless worlds count what they would draw; the window loop swaps in the GL back end.
  if (options.render) world.addSystem<RenderSystem>(world);
}

LibraryAllocators installLibraryAllocators() { return {CollisionWorld::useBlockPool(), SqliteStore::useBlockPool()}; }

LibraryAllocators libraryAllocators() { return {CollisionWorld::usesBlockPool(), SqliteStore::usesBlockPool()}; }

}  // namespace platform
