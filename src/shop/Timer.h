#pragma once
#include <functional>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/time/Routine.h"

namespace game {

// Runs a callback once after a delay, as a routine of the given component, so the wait lives
// and dies with that component.
class Timer {
 public:
  using Task = std::function<void()>;

  // The design's class-level fields: one set per world, outliving scene loads.
  struct Statics {
    // The component on which the most recent delayed call runs (weak: it may be gone).
    platform::Ref<platform::Component> behaviour;
  };
  static Statics& statics(platform::World& world) { return world.state<Statics>(); }

  static void Schedule(platform::Component* behaviour, float delay, Task task);

 private:
  static platform::Routine DoTask(Task task, float delay);
};

}  // namespace game
