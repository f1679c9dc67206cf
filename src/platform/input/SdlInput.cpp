/*
 * Collects SDL events into one persistent state and hands out a copy of it at each poll. handle
 * converts positions to frame pixels and passes them to press, release or key, which update the
 * state between polls. poll then clears what belongs to a single frame and applies a release that
 * was held back. setSizes supplies the scale for the conversion, so it should run before the
 * events that depend on it. In the browser it also refreshes the safe-area insets.
 */
#include "platform/input/SdlInput.h"

#include <SDL2/SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's safe-area insets in CSS pixels, as the browser resolves env(safe-area-inset-*) on a
// probe element: top, right, bottom, left. Zero where the browser has none.
EM_JS(double, crowdrunSafeInset, (int side), {
  let probe = document.getElementById('safe-area-probe');
  if (!probe) {
    // The probe is created on the first call and reused afterwards; it is hidden, out of the page
    // flow and ignores the pointer.
    probe = document.createElement('div');
    probe.id = 'safe-area-probe';
    probe.style.cssText = 'position:fixed;visibility:hidden;pointer-events:none;' +
                          'padding:env(safe-area-inset-top,0px) env(safe-area-inset-right,0px) ' +
                          'env(safe-area-inset-bottom,0px) env(safe-area-inset-left,0px)';
    document.body.appendChild(probe);
  }
  const style = getComputedStyle(probe);
  const value = [ style.paddingTop, style.paddingRight, style.paddingBottom, style.paddingLeft ][side];
  return parseFloat(value) || 0;
});
#endif

namespace platform {
namespace {
bool keyOf(SDL_Keycode code, Key& out) {
  switch (code) {
    case SDLK_c: out = Key::C; return true;
    case SDLK_a: out = Key::A; return true;
    case SDLK_ESCAPE: out = Key::Escape; return true;
    // The system back button, as on Android, acts as Escape.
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
  // At least 1 per side, since toFrame divides by this size.
  window_ = glm::max(windowSize, Vec2(1.0f));
  state_.screenSize = frameSize;
#ifdef __EMSCRIPTEN__
  // In the browser the page says what is covered: frame pixels per CSS pixel times its insets,
  // asked six times a second (a turned phone, a bar that comes and goes).
  if (insetsAge_++ % 10 != 0) return;
  // The counter starts at 0, so the first call reads the insets and then every tenth does; calls
  // in between keep the previous values.
  const Vec2 perCss = frameSize / window_;
  state_.safeInsets = Vec4(crowdrunSafeInset(0) * perCss.y, crowdrunSafeInset(1) * perCss.x,
                           crowdrunSafeInset(2) * perCss.y, crowdrunSafeInset(3) * perCss.x);
  state_.safeInsetsKnown = true;
#endif
}

Vec2 SdlInput::toFrame(float x, float y) const {
  // SDL's y grows downward, so it is flipped after scaling: with a 360x640 window and a 720x1280
  // frame, (90, 160) becomes (180, 960).
  const Vec2 scale = state_.screenSize / window_;
  return {x * scale.x, state_.screenSize.y - y * scale.y};
}

void SdlInput::press(Vec2 at) {
  state_.pointer = at;
  state_.pointerDown = true;
  pressSeen_ = true;
  // A press after a release in the same frame cancels that release, so the pointer stays down.
  releasePending_ = false;
}

void SdlInput::release(Vec2 at) {
  state_.pointer = at;
  // Clearing pointerDown now would hide a press that no poll has copied yet, so poll finishes the
  // release.
  if (pressSeen_) {
    releasePending_ = true;
  } else {
    state_.pointerDown = false;
  }
}

void SdlInput::key(int keycode, bool down) {
  Key k;
  if (!keyOf(keycode, k)) return;
  // Only a change from up to down counts as a press. The flag survives a key up before the next
  // poll, so a quick tap is still reported.
  if (down && !state_.keysHeld.test(size_t(k))) state_.keysPressed.set(size_t(k));
  state_.keysHeld.set(size_t(k), down);
  if (k == Key::Left) left_ = down;
  if (k == Key::Right) right_ = down;
  // Both arrows held together cancel out to 0.
  state_.horizontalRaw = float(int(right_) - int(left_));
}

void SdlInput::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      // SDL can also send mouse events made from touches; skipping them keeps a finger from being
      // handled twice.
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
  // The copy comes before the resets, so this frame still shows its key presses and a pointer
  // pressed and released since the last poll; the next frame shows the release.
  frame = state_;
  state_.keysPressed.reset();
  pressSeen_ = false;
  if (releasePending_) {
    releasePending_ = false;
    state_.pointerDown = false;
  }
}

}  // namespace platform
