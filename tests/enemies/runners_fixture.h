#pragma once
#include <string>

#include "platform/physics/Colliders.h"
#include "platform/physics/KinematicBody.h"
#include "run/ConstanceGame.h"
#include "squad/Runner.h"
#include "squad/SquadFormation.h"
#include "support/Harness.h"

namespace game::testing {

// A bare squad: "Runners Parent" (non-player formation) at `at`, the pool, and `count` runners
// on the runner layer, counted in CURRENT_PLAYER.
inline platform::GameObject* bareSquad(platform::testing::Harness& h, platform::Vec3 at, int count) {
  platform::GameObject* squad = h.world.createObject("Runners Parent");
  squad->setPosition(at);  // the spiral gathers the runners here
  squad->addComponent<SquadFormation>();
  h.world.createObject("RunnersParentTemp");
  for (int i = 0; i < count; ++i) {
    platform::GameObject* o = h.world.createObject("Runner_" + std::to_string(i + 1), squad);
    o->setTag("mRunner");
    o->setLayer(h.content.layerIndex("Runner"));
    o->setPosition(at);
    o->addComponent<platform::KinematicBody>();
    auto* collider = o->addComponent<platform::SphereCollider>();
    collider->setRadius(0.3f);
    o->addComponent<Runner>()->mCollider = collider;
  }
  ConstanceGame::of(h.world).CURRENT_PLAYER = count;
  return squad;
}

}  // namespace game::testing
