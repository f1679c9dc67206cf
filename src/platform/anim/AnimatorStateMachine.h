#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "platform/anim/AnimatorController.h"

namespace platform {

// The running state of one animator over a shared controller: parameter values, the current
// state and its clip time, and the state being blended out. The renderer reads it to pose.
class AnimatorStateMachine {
 public:
  static constexpr int kNoState = -1;

  // Starts over in the controller's entry state with default parameter values.
  void setController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* controller() const { return controller_.get(); }

  // Unknown names are logged (once per name) and ignored, so a mismatched controller file
  // shows up in the log without stopping the game.
  void setInteger(std::string_view name, int value);
  int getInteger(std::string_view name) const;
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  bool isTriggerSet(std::string_view name) const;
  // Jumps to the state at once, clip time 0, no blend.
  void play(std::string_view state);

  // Advances clip time, then takes the first transition whose conditions hold: any-state
  // transitions first, then those of the current state, each in file order; at most one per
  // update. Triggers are consumed only by the transition that fires.
  void update(float dt);

  int currentState() const { return current_; }
  std::string_view currentStateName() const;
  // Clip time in clip lengths since the state was entered: 2.25 is a quarter into the third
  // play of a looping clip; a clip that does not loop stops at 1.
  float normalizedTime() const { return time_; }
  int previousState() const { return previous_; }  // kNoState unless blending
  float previousNormalizedTime() const { return previousTime_; }
  // Weight of the current state's pose; the previous state's pose gets the rest.
  float blendWeight() const { return blendWeight_; }

 private:
  int parameterFor(std::string_view name, AnimatorParameterType type) const;
  float advance(int state, float time, float dt) const;
  bool holds(const AnimatorTransition& transition) const;
  void take(const AnimatorTransition& transition);
  void enter(int state, float blend);

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<int> values_;  // one per parameter; a trigger is 1 while set
  int current_ = kNoState;
  float time_ = 0.0f;
  int previous_ = kNoState;
  float previousTime_ = 0.0f;
  float blendDuration_ = 0.0f;
  float blendElapsed_ = 0.0f;
  float blendWeight_ = 1.0f;
};

}  // namespace platform
