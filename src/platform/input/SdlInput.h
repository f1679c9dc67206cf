#pragma once
#include "platform/input/Input.h"

union SDL_Event;

namespace platform {

// Turns SDL events into the input facade's frames: the left mouse button and the first finger
// are the one pointer (a mouse drag is the slide), arrow keys give the horizontal axis.
// Positions are frame pixels with the origin at the bottom-left.
class SdlInput : public InputSource {
 public:
  // The window's size in SDL's window coordinates and the frame's size in pixels.
  void setSizes(Vec2 windowSize, Vec2 frameSize);
  void handle(const SDL_Event& event);
  void poll(InputFrame& frame) override;
  // The safe-area insets the page reported (the browser), for input injected in its place.
  bool safeInsetsKnown() const { return state_.safeInsetsKnown; }
  Vec4 safeInsets() const { return state_.safeInsets; }

 private:
  Vec2 toFrame(float x, float y) const;
  void press(Vec2 at);
  void release(Vec2 at);
  void key(int keycode, bool down);

  InputFrame state_;
  Vec2 window_{720.0f, 1280.0f};
  // A press and release inside one frame still show the press for that frame.
  bool pressSeen_ = false;
  bool releasePending_ = false;
  bool left_ = false, right_ = false;
  [[maybe_unused]] unsigned insetsAge_ = 0;  // frames since the browser's safe-area insets were read
};

}  // namespace platform
