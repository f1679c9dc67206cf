/*
 * Binds animators to their controllers by name and steps the enabled ones each frame. The state
 * machine is bound on first use and again after the name changes, while enabling and disabling
 * keep the system's list current.
 */
#include "platform/anim/Animator.h"

#include <algorithm>

#include "platform/anim/AnimatorControllerLibrary.h"
#include "platform/anim/AnimatorSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/Reflect.h"

namespace platform {

// bindTried_ tells "never tried" from an empty name. A failed name is remembered too, so its error
// is logged once, not on each call.
AnimatorStateMachine& Animator::machine() const {
  if (bindTried_ && bound_ == controller) return machine_;
  bindTried_ = true;
  bound_ = controller;
  const AnimatorControllerLoad load = AnimatorControllerLibrary::get(controller);
  if (!load.error.empty()) Log::error("animator: " + gameObject().path() + ": " + load.error);
  machine_.setController(load.controller);
  return machine_;
}

// An unknown name stays unbound and unlogged here; the next machine() call tries it again.
void Animator::bindIfKnown() const {
  if (AnimatorControllerLibrary::get(controller).error.empty()) machine();
}

void Animator::onEnable() {
  if (AnimatorSystem* system = world().system<AnimatorSystem>()) system->animators_.push_back(this);
}

void Animator::onDisable() {
  if (AnimatorSystem* system = world().system<AnimatorSystem>()) std::erase(system->animators_, this);
}

void AnimatorSystem::update(World&, float dt) {
  for (Animator* animator : animators_) animator->advance(dt);
}

PLATFORM_REGISTER_COMPONENT(Animator) {
  t.property(
      "controller", [](const Animator& a) -> const std::string& { return a.controller; },
      [](Animator& a, const std::string& name) {
        // Stored first, because bindIfKnown() looks up the new name.
        a.controller = name;
        a.bindIfKnown();
      });
  t.method("CurrentState", &Animator::currentStateName);
  // Asks the library directly, so checking neither binds nor logs; an empty string means no
  // problem.
  t.check([](const Animator& a) -> std::string {
    if (a.controller.empty()) return "controller: names no animator controller";
    const std::string error = AnimatorControllerLibrary::get(a.controller).error;
    return error.empty() ? "" : "controller: " + error;
  });
}

}  // namespace platform
