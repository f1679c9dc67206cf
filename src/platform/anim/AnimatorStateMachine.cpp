/*
 * Runs one animator over a shared controller by moving clip times forward and switching states.
 * update is the main path: it advances time and blend, finds a transition through holds, and take
 * clears the triggers used and calls enter. play and setController switch states through enter as
 * well. Without a controller the setters do nothing and the getters return 0, false or an empty
 * name.
 */
#include "platform/anim/AnimatorStateMachine.h"

#include <algorithm>

#include <cassert>
#include <utility>

namespace platform {

void AnimatorStateMachine::setController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  values_.clear();
  previous_ = kNoState;
  blendWeight_ = 1.0f;
  // Null is what a failed load passes in. values_ is already empty, and the other methods test for
  // the missing controller before they use an index.
  if (!controller_) {
    current_ = kNoState;
    return;
  }
  for (const AnimatorParameter& parameter : controller_->parameters())
    values_.push_back(parameter.type == AnimatorParameterType::Int ? parameter.defaultValue : 0);
  enter(controller_->entryState(), 0.0f);
}

// The type must match too: setInteger on a trigger's name is reported as an unknown integer
// parameter and changes nothing.
int AnimatorStateMachine::parameterFor(std::string_view name, AnimatorParameterType type) const {
  if (!controller_) return -1;
  const int index = controller_->parameterIndex(name);
  if (index < 0 || controller_->parameters()[index].type != type) {
    controller_->reportUnknown(type == AnimatorParameterType::Int ? "integer parameter" : "trigger", name);
    return -1;
  }
  return index;
}

void AnimatorStateMachine::setInteger(std::string_view name, int value) {
  if (const int index = parameterFor(name, AnimatorParameterType::Int); index >= 0) values_[index] = value;
}

int AnimatorStateMachine::getInteger(std::string_view name) const {
  const int index = parameterFor(name, AnimatorParameterType::Int);
  return index >= 0 ? values_[index] : 0;
}

void AnimatorStateMachine::setTrigger(std::string_view name) {
  if (const int index = parameterFor(name, AnimatorParameterType::Trigger); index >= 0) values_[index] = 1;
}

void AnimatorStateMachine::resetTrigger(std::string_view name) {
  if (const int index = parameterFor(name, AnimatorParameterType::Trigger); index >= 0) values_[index] = 0;
}

bool AnimatorStateMachine::isTriggerSet(std::string_view name) const {
  const int index = parameterFor(name, AnimatorParameterType::Trigger);
  return index >= 0 && values_[index] != 0;
}

void AnimatorStateMachine::play(std::string_view state) {
  if (!controller_) return;
  const int index = controller_->stateIndex(state);
  if (index < 0) return controller_->reportUnknown("state", state);
  enter(index, 0.0f);
}

std::string_view AnimatorStateMachine::currentStateName() const {
  return current_ == kNoState ? std::string_view() : controller_->states()[current_].name;
}

float AnimatorStateMachine::advance(int state, float time, float dt) const {
  const AnimatorStateInfo& info = controller_->states()[state];
  // With speed 1.5 and length 2, a dt of 0.1 adds 0.1 * 1.5 / 2 = 0.075 clip lengths. A looping
  // time grows past 1, so an exit time of 2 waits for two plays; a clip that does not loop stops
  // at 1 and cannot reach it.
  const float next = time + dt * info.speed / info.length;
  return info.loop ? next : std::min(next, 1.0f);
}

void AnimatorStateMachine::update(float dt) {
  if (!controller_) return;
  time_ = advance(current_, time_, dt);
  if (previous_ != kNoState) {
    previousTime_ = advance(previous_, previousTime_, dt);
    blendElapsed_ += dt;
    // enter sets previous_ only together with a positive blend, so the divisor is above 0 here. A
    // blend of 0.2 seconds has weight 0.25 after 0.05 seconds.
    blendWeight_ = std::min(1.0f, blendElapsed_ / blendDuration_);
    if (blendWeight_ >= 1.0f) previous_ = kNoState;
  }
  for (const AnimatorTransition& transition : controller_->transitions()) {
    const bool anyState = transition.from == AnimatorTransition::kAnyState;
    if (!anyState || !holds(transition)) continue;
    // Without this test, an any-state transition on an integer that keeps its value would restart
    // its target on every update.
    if (transition.to == current_ && !transition.toSelf) continue;
    // take changes current_, so going on to the second loop could fire a transition of the new
    // state in the same update.
    return take(transition);
  }
  for (const AnimatorTransition& transition : controller_->transitions())
    if (transition.from == current_ && holds(transition)) return take(transition);
}

bool AnimatorStateMachine::holds(const AnimatorTransition& transition) const {
  if (transition.exitTime && time_ < *transition.exitTime) return false;
  return std::all_of(transition.conditions.begin(), transition.conditions.end(), [this](const AnimatorCondition& c) {
    const int value = values_[c.parameter];
    switch (c.mode) {
      case AnimatorConditionMode::Equals: return value == c.value;
      case AnimatorConditionMode::NotEquals: return value != c.value;
      case AnimatorConditionMode::Greater: return value > c.value;
      case AnimatorConditionMode::Less: return value < c.value;
      case AnimatorConditionMode::Trigger: return value != 0;
    }
    return false;
  });
}

void AnimatorStateMachine::take(const AnimatorTransition& transition) {
  for (const AnimatorCondition& c : transition.conditions)
    if (c.mode == AnimatorConditionMode::Trigger) values_[c.parameter] = 0;
  enter(transition.to, transition.blend);
}

void AnimatorStateMachine::enter(int state, float blend) {
  assert(state >= 0 && state < int(controller_->states().size()) && "state index out of range");
  if (blend > 0.0f) {
    // Must run before current_ and time_ are overwritten below. A blend that starts during another
    // one drops the older previous state, so two states at most are mixed.
    previous_ = current_;
    previousTime_ = time_;
    blendDuration_ = blend;
    blendElapsed_ = 0.0f;
    blendWeight_ = 0.0f;
  } else {
    previous_ = kNoState;
    blendWeight_ = 1.0f;
  }
  current_ = state;
  time_ = 0.0f;
}

}  // namespace platform
