/*
 * Collects SDL events into one running state between frames, which poll then hands out as a
 * snapshot. Mouse and finger events both go through press and release, so short taps are handled
 * the same way for both.
 */
#include "platform/input/SdlInput.h"

#include <SDL2/SDL.h>

namespace platform {
namespace {
bool keyOf(SDL_Keycode code, Key& out) {
  switch (code) {
    case SDLK_c: out = Key::C; return true;
    case SDLK_a: out = Key::A; return true;
    case SDLK_ESCAPE: out = Key::Escape; return true;
    // Android's back button acts as Escape.
    case SDLK_AC_BACK: out = Key::Escape; return true;
    case SDLK_SPACE: out = Key::Space; return true;
    case SDLK_LEFT: out = Key::Left; return true;
    case SDLK_RIGHT: out = Key::Right; return true;
    case SDLK_F1: out = Key::F1; return true;
    case SDLK_RETURN: out = Key::Return; return true;
    default: return false;
  }
}
}  // namespace

void SdlInput::setSizes(Vec2 windowSize, Vec2 frameSize) {
  // At least 1 by 1, because toFrame divides by it.
  window_ = glm::max(windowSize, Vec2(1.0f));
  state_.screenSize = frameSize;
}

// Scales window coordinates to frame pixels and flips y. With a 360 by 640 window and a 720 by
// 1280 frame, (90, 160) becomes (180, 960).
Vec2 SdlInput::toFrame(float x, float y) const {
  const Vec2 scale = state_.screenSize / window_;
  return {x * scale.x, state_.screenSize.y - y * scale.y};
}

void SdlInput::press(Vec2 at) {
  state_.pointer = at;
  state_.pointerDown = true;
  pressSeen_ = true;
  releasePending_ = false;
}

void SdlInput::release(Vec2 at) {
  state_.pointer = at;
  // The press has not been polled yet, so the release is held back until poll has reported it.
  if (pressSeen_) {
    releasePending_ = true;
  } else {
    state_.pointerDown = false;
  }
}

void SdlInput::key(int keycode, bool down) {
  Key k;
  if (!keyOf(keycode, k)) return;
  // Stays set until the next poll, so a key tapped between two frames is still seen.
  if (down && !state_.keysHeld.test(size_t(k))) state_.keysPressed.set(size_t(k));
  state_.keysHeld.set(size_t(k), down);
  if (k == Key::Left) left_ = down;
  if (k == Key::Right) right_ = down;
  // Both arrows held cancel out to 0.
  state_.horizontalRaw = float(int(right_) - int(left_));
}

void SdlInput::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      // SDL also sends touches as mouse events; skipping those avoids handling a finger twice.
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
        press(toFrame(float(e.button.x), float(e.button.y)));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
        release(toFrame(float(e.button.x), float(e.button.y)));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) state_.pointer = toFrame(float(e.motion.x), float(e.motion.y));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions are normalised to the window.
      const Vec2 at = toFrame(e.tfinger.x * window_.x, e.tfinger.y * window_.y);
      if (e.type == SDL_FINGERDOWN)
        press(at);
      else if (e.type == SDL_FINGERUP)
        release(at);
      else
        state_.pointer = at;
      break;
    }
    case SDL_KEYDOWN:
      if (!e.key.repeat) key(e.key.keysym.sym, true);
      break;
    case SDL_KEYUP: key(e.key.keysym.sym, false); break;
    default: break;
  }
}

void SdlInput::poll(InputFrame& frame) {
  frame = state_;
  state_.keysPressed.reset();
  pressSeen_ = false;
  // The snapshot just taken shows the press; the next one will show the release.
  if (releasePending_) {
    releasePending_ = false;
    state_.pointerDown = false;
  }
}

}  // namespace platform
