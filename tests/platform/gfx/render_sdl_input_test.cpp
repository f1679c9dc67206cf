/*
 * Feeds hand-made SDL events to the input adapter and checks the frames it reports. Events change
 * its state through handle(), and each poll() takes one frame from it, so the number of polls
 * matters as much as the order of events. No window or SDL start-up is involved.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/input/SdlInput.h"

namespace platform {
namespace {

// SDL_Event is a union, so for motion the fields of that event kind are written last and win over
// any button fields they overlap.
SDL_Event mouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.which = 0;
  e.button.x = x;
  e.button.y = y;
  if (type == SDL_MOUSEMOTION) {
    e.motion.which = 0;
    e.motion.x = x;
    e.motion.y = y;
  }
  return e;
}

SDL_Event key(Uint32 type, SDL_Keycode code) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = code;
  return e;
}

// The window is half the frame's size (a high-density display): positions double.
class SdlInputTest : public ::testing::Test {
 protected:
  void SetUp() override { input.setSizes({360, 640}, {720, 1280}); }
  InputFrame poll() {
    InputFrame f;
    input.poll(f);
    return f;
  }
  SdlInput input;
};

// SDL counts y down from the top: 40 doubles to 80 frame pixels, which is 1200 up from the bottom
// of a 1280 frame.
TEST_F(SdlInputTest, MouseIsThePointerInFramePixelsFromTheBottomLeft) {
  input.handle(mouse(SDL_MOUSEBUTTONDOWN, 100, 40));
  InputFrame f = poll();
  EXPECT_TRUE(f.pointerDown);
  EXPECT_EQ(f.pointer, Vec2(200, 1280 - 80));
  EXPECT_EQ(f.screenSize, Vec2(720, 1280));
  input.handle(mouse(SDL_MOUSEMOTION, 150, 40));
  f = poll();
  EXPECT_TRUE(f.pointerDown);
  EXPECT_EQ(f.pointer.x, 300);
  input.handle(mouse(SDL_MOUSEBUTTONUP, 150, 40));
  EXPECT_FALSE(poll().pointerDown);
}

// Both events arrive before the first poll, so the press has to be kept for one frame after the
// button is already up.
TEST_F(SdlInputTest, AClickWithinOneFrameStillShowsThePress) {
  input.handle(mouse(SDL_MOUSEBUTTONDOWN, 10, 10));
  input.handle(mouse(SDL_MOUSEBUTTONUP, 10, 10));
  EXPECT_TRUE(poll().pointerDown);
  EXPECT_FALSE(poll().pointerDown);
}

TEST_F(SdlInputTest, KeysGoDownOnceAndArrowsMakeTheAxis) {
  struct Step {
    Uint32 type;
    SDL_Keycode code;
    float axis;
    bool escapePressed;
  };
  // The steps build on each other. Right and Left together cancel to 0, and releasing Right leaves
  // -1. Escape stays down during the last step, where it no longer counts as pressed.
  const Step steps[] = {
      {SDL_KEYDOWN, SDLK_RIGHT, 1, false}, {SDL_KEYDOWN, SDLK_LEFT, 0, false},  {SDL_KEYUP, SDLK_RIGHT, -1, false},
      {SDL_KEYUP, SDLK_LEFT, 0, false},    {SDL_KEYDOWN, SDLK_ESCAPE, 0, true}, {SDL_KEYDOWN, SDLK_q, 0, false},
  };
  for (const Step& s : steps) {
    input.handle(key(s.type, s.code));
    const InputFrame f = poll();
    EXPECT_EQ(f.horizontalRaw, s.axis);
    EXPECT_EQ(f.keysPressed.test(size_t(Key::Escape)), s.escapePressed);
  }
  // Held, but it went down only in the frame it was pressed.
  EXPECT_TRUE(poll().keysHeld.test(size_t(Key::Escape)));
  EXPECT_FALSE(poll().keysPressed.test(size_t(Key::Escape)));
}

}  // namespace
}  // namespace platform
