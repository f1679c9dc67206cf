/*
 * Turns what an input source reports into the per-frame state that callers query. beginFrame polls
 * the chosen source, or the injected one when none is set, then compares the result with the
 * previous frame to derive press and release edges, pointer movement and the smoothed axis.
 * getTouch only reads those results, so beginFrame has to run first.
 */
#include "platform/input/Input.h"

#include <algorithm>

#include <array>
#include <cmath>

namespace platform {

namespace {
// The order must match Key, because keyFromName casts the index it finds.
constexpr std::array<std::string_view, size_t(Key::Count)> kKeyNames = {"C",    "A",     "Escape", "Space",
                                                                        "Left", "Right", "F1",     "Return"};
constexpr float kAxisRate = 3.0f;
}  // namespace

bool keyFromName(std::string_view name, Key& out) {
  for (size_t i = 0; i < kKeyNames.size(); ++i) {
    if (kKeyNames[i] == name) {
      out = Key(i);
      return true;
    }
  }
  return false;
}

void InjectedInput::poll(InputFrame& frame) {
  // A press and a release queued for the same frame still show as one press and one
  // release: the release waits for the next frame.
  frame = pending_;
  if (pressQueued_) {
    frame.pointerDown = true;
    pressQueued_ = false;
  } else if (releaseQueued_) {
    frame.pointerDown = false;
    pending_.pointerDown = false;
    releaseQueued_ = false;
  }
  // A key press lasts for one poll, while the pointer and axis values persist until changed.
  pending_.keysPressed.reset();
}

Vec4 Input::shapeInsets(Vec2 screen) {
  if (screen.x <= 0.0f || screen.y < 2.0f * screen.x) return Vec4(0.0f);
  return Vec4(std::round(0.0557f * screen.y), 0.0f, std::round(0.0403f * screen.y), 0.0f);
}

void Input::beginFrame(float dt) {
  InputSource* source = source_ ? source_ : &injected_;
  const Vec2 before = frame_.pointer;
  source->poll(frame_);
  if (onFrame) onFrame(frame_, dt);
  wentDown_ = frame_.pointerDown && !wasDown_;
  wentUp_ = !frame_.pointerDown && wasDown_;
  // The release frame still counts as a touch, so callers can see Ended.
  touchActive_ = frame_.pointerDown || wentUp_;
  // A new press may land far from the last position, and that jump must not look like a drag.
  delta_ = wentDown_ ? Vec2(0.0f) : frame_.pointer - before;
  lastPointer_ = frame_.pointer;
  wasDown_ = frame_.pointerDown;
  const float target = frame_.horizontalRaw;
  const float stepSize = kAxisRate * dt;
  // Snapping within one step prevents overshoot: at dt 0.1, going from 0 to 1 gives 0.3, 0.6, 0.9,
  // 1.
  if (std::fabs(target - axis_) <= stepSize) {
    axis_ = target;
  } else {
    axis_ += target > axis_ ? stepSize : -stepSize;
  }
}

Touch Input::getTouch(int /*index*/) const {
  Touch t;
  t.position = frame_.pointer;
  t.deltaPosition = delta_;
  if (wentDown_) {
    t.phase = TouchPhase::Began;
  } else if (wentUp_) {
    t.phase = TouchPhase::Ended;
  } else if (delta_ != Vec2(0.0f)) {
    t.phase = TouchPhase::Moved;
  } else {
    t.phase = TouchPhase::Stationary;
  }
  return t;
}

}  // namespace platform
