/*
 * Checks how injected pointer, key and axis events become per-frame state. The input tests queue
 * events through injected(), call beginFrame and then read, because beginFrame publishes queued
 * events and ages earlier ones. The last test covers key name lookup alone.
 */
#include "platform/input/Input.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Input, PointerActsAsTheFirstTouchThroughItsPhases) {
  Input input;
  auto& in = input.injected();
  input.beginFrame(0.016f);
  EXPECT_EQ(input.touchCount(), 0);

  in.touchDown({100, 200});
  input.beginFrame(0.016f);
  EXPECT_TRUE(input.getMouseButtonDown(0));
  EXPECT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Began);

  input.beginFrame(0.016f);
  EXPECT_FALSE(input.getMouseButtonDown(0));
  EXPECT_TRUE(input.getMouseButton(0));
  EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Stationary);

  in.touchMove({130, 200});
  input.beginFrame(0.016f);
  EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Moved);
  // The delta counts from the previous frame's position: 130 - 100 = 30 along x.
  EXPECT_EQ(input.getTouch(0).deltaPosition, Vec2(30, 0));

  in.touchUp({130, 200});
  input.beginFrame(0.016f);
  EXPECT_TRUE(input.getMouseButtonUp(0));
  EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Ended);
  input.beginFrame(0.016f);
  EXPECT_EQ(input.touchCount(), 0);
}

TEST(Input, APressAndReleaseInOneFrameStillShowBoth) {
  Input input;
  input.injected().touchDown({1, 1});
  input.injected().touchUp({1, 1});
  input.beginFrame(0.016f);
  EXPECT_TRUE(input.getMouseButtonDown(0));
  // The release is held for the next frame, so code polling once a frame cannot miss a short tap.
  input.beginFrame(0.016f);
  EXPECT_TRUE(input.getMouseButtonUp(0));
}

TEST(Input, KeysLastOneFrameAndTheAxisEasesTowardItsRawValue) {
  Input input;
  input.injected().keyPress(Key::C);
  input.beginFrame(0.1f);
  EXPECT_TRUE(input.getKeyDown(Key::C));
  input.beginFrame(0.1f);
  EXPECT_FALSE(input.getKeyDown(Key::C));

  input.injected().setHorizontal(1.0f);
  input.beginFrame(0.1f);
  EXPECT_FLOAT_EQ(input.getAxisRaw(), 1.0f);
  EXPECT_NEAR(input.getAxis(), 0.3f, 1e-5f);
  // One 0.1 s frame gave 0.3, so five more would reach 1.8; exactly 1.0 shows the easing stops at
  // the raw value.
  for (int i = 0; i < 5; ++i) input.beginFrame(0.1f);
  EXPECT_FLOAT_EQ(input.getAxis(), 1.0f);
}

TEST(Input, KeyNamesRoundTrip) {
  Key k;
  EXPECT_TRUE(keyFromName("Escape", k));
  EXPECT_EQ(k, Key::Escape);
  EXPECT_FALSE(keyFromName("escape", k));
}

}  // namespace
}  // namespace platform
