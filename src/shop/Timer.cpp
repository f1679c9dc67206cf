/*
 * Runs the wait as a coroutine on the caller's component, then calls the task once; the latest
 * caller is kept per world.
 */
#include "shop/Timer.h"

#include "platform/data/Reflect.h"

namespace game {

void Timer::Schedule(platform::Component* behaviour, float delay, Task task) {
  statics(behaviour->world()).behaviour = behaviour;
  behaviour->startRoutine(DoTask(std::move(task), delay));
}

platform::Routine Timer::DoTask(Task task, float delay) {
  co_await platform::WaitSeconds{delay};
  task();
}

PLATFORM_RUN_FIELD(Timer, Timer::Statics, behaviour);

}  // namespace game
