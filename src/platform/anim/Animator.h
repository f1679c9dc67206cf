#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimatorStateMachine.h"
#include "platform/core/Component.h"
#include "platform/core/World.h"

namespace platform {

// Plays an animator controller on its object. State only: the renderer reads the current and
// previous state, their clip times and the blend weight to pose the skeleton.
class Animator final : public Component {
 public:
  std::string controller;  // content/animators/<controller>.json

  void setInteger(std::string_view name, int value) { machine().setInteger(name, value); }
  int getInteger(std::string_view name) const { return machine().getInteger(name); }
  void setTrigger(std::string_view name) { machine().setTrigger(name); }
  void resetTrigger(std::string_view name) { machine().resetTrigger(name); }
  void play(std::string_view state) { machine().play(state); }

  const AnimatorStateMachine& state() const { return machine(); }
  std::string currentStateName() const { return std::string(machine().currentStateName()); }
  void advance(float dt) { machine().update(dt); }

  void onEnable() override;
  void onDisable() override;
  // Binds a controller that loads without error now (loading the field does it), so that a
  // pooled figure's first move allocates nothing.
  void bindIfKnown() const;

 private:
  // Binds the named controller on first use, so other components may drive the animator
  // from their own creation hooks, whatever the order.
  AnimatorStateMachine& machine() const;

  mutable AnimatorStateMachine machine_;
  mutable std::string bound_;
  mutable bool bindTried_ = false;
};

}  // namespace platform
