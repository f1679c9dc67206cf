/*
 * Starts a routine on the given component that waits and then calls the task; the static reference
 * only records the latest caller.
 */
#include "shop/Timer.h"

#include "platform/data/Reflect.h"

namespace game {

platform::Ref<platform::Component> Timer::behaviour;

void Timer::Schedule(platform::Component* behaviour, float delay, Task task) {
  Timer::behaviour = behaviour;
  behaviour->startRoutine(DoTask(std::move(task), delay));
}

// Taking the task by value keeps the callback alive in the routine during the wait.
platform::Routine Timer::DoTask(Task task, float delay) {
  co_await platform::WaitSeconds{delay};
  task();
}

PLATFORM_STATIC_FIELD(Timer, behaviour);
PLATFORM_STATIC_RESET([] { Timer::behaviour = {}; });

}  // namespace game
