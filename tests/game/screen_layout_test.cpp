/*
 * Loads the scenes at phone and tablet sizes and checks where the interface elements land, in
 * pixels with y growing upward. One fixture runs over a table of sizes and walks the element trees
 * to see that they stay within the frame. The other opens tall screens or reports insets by hand,
 * then compares laid-out rectangles with the ones the UI system draws. In both, the screen size is
 * injected before the scene is loaded, and a few frames run before anything is measured.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "run/UIManager.h"
#include "support/Harness.h"

namespace {

using platform::GameObject;
using platform::RectTransform;
using platform::Vec2;

// One screen shape in pixels; the name ends up in the test name.
struct Size {
  const char* name;
  float w, h;
};

class ScreenLayout : public ::testing::TestWithParam<Size> {
 protected:
  // The size is set before the load so that the scene's first layout already uses it, and two
  // frames pass before the rectangles are read.
  void SetUp() override {
    h.world.input().injected().setScreenSize({GetParam().w, GetParam().h});
    h.load("Main");
    h.step(2);
  }
  // A missing element fails the test but does not stop it. The empty rectangle avoids following a
  // null pointer and lets the other paths be checked.
  platform::Rect rectOf(const std::string& path) {
    GameObject* o = h.find(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? o->getComponent<RectTransform>()->worldRect() : platform::Rect{};
  }
  // Every element under a screen lies on the screen.
  void expectOnScreen(GameObject& o, const std::string& path) {
    // Only an element's own active flag is looked at, and its children are visited even when it is
    // off or has no rectangle. The slack of one pixel absorbs rounding in the layout.
    if (auto* r = o.getComponent<RectTransform>(); r && o.activeSelf()) {
      const platform::Rect w = r->worldRect();
      EXPECT_GE(w.min.x, -1.0f) << path;
      EXPECT_GE(w.min.y, -1.0f) << path;
      EXPECT_LE(w.max.x, GetParam().w + 1.0f) << path;
      EXPECT_LE(w.max.y, GetParam().h + 1.0f) << path;
    }
    for (GameObject* c : o.children()) expectOnScreen(*c, path + "/" + c->name());
  }
  platform::testing::Harness h;
};

// Each screen fills the frame and keeps its parts on it; the game screen's bar stays at the top
// and the end panels cover the frame, at phone and tablet shapes alike.
TEST_P(ScreenLayout, EveryScreenFitsTheFrame) {
  // The height is called hh because h is the harness.
  const float w = GetParam().w, hh = GetParam().h;
  for (const char* screen :
       {"Canvas/Menu", "Canvas/Game", "Canvas/LevelComplete", "Canvas/GameOver", "Canvas/Settings"}) {
    const platform::Rect r = rectOf(screen);
    EXPECT_NEAR(r.min.x, 0.0f, 1.0f) << screen;
    EXPECT_NEAR(r.min.y, 0.0f, 1.0f) << screen;
    EXPECT_NEAR(r.max.x, w, 1.0f) << screen;
    EXPECT_NEAR(r.max.y, hh, 1.0f) << screen;
    // The walk starts at the children, so a screen that is switched off at the moment still has
    // its contents checked.
    for (GameObject* c : h.find(screen)->children()) expectOnScreen(*c, std::string(screen) + "/" + c->name());
  }
  // The top band is the upper fifth of the frame: on a height of 1280 the lower edge must lie
  // above 1024.
  for (const char* top : {"Canvas/Game/ProgressBar", "Canvas/Game/LevelText", "Canvas/Game/Coins"})
    EXPECT_GT(rectOf(top).min.y, 0.8f * hh) << top << " sits in the top band";
}

// SetUp has already opened Main at this size; each load here replaces the scene, and the injected
// size stays in force.
TEST_P(ScreenLayout, TheStartScreensFitTheFrame) {
  for (const char* scene : {"Splash", "MainMenu", "Loading"}) {
    h.load(scene);
    h.step();
    for (GameObject* c : h.find("Canvas")->children()) expectOnScreen(*c, std::string(scene) + "/" + c->name());
  }
}

// Tall phones keep their notch and home bar clear: the shape's usual insets natively, the
// reported ones where the platform tells (the browser's env(safe-area-inset-*)).
struct InsetCase {
  float w, h;
  platform::Vec4 insets;  // top, right, bottom, left
};

// 1080x2400 has a ratio of 2.22 and gets 134 at the top and 97 at the bottom, about 5.6% and 4% of
// its height. 1080x1920 has 1.78 and gets none, and neither does 2532x1170, which is wide rather
// than tall.
TEST(SafeArea, APhoneTallerThanTwoToOneHasANotchAndAHomeBar) {
  const InsetCase cases[] = {{720, 1280, {0, 0, 0, 0}},      {1080, 1920, {0, 0, 0, 0}}, {1080, 2400, {134, 0, 97, 0}},
                             {1170, 2532, {141, 0, 102, 0}}, {1536, 2048, {0, 0, 0, 0}}, {2532, 1170, {0, 0, 0, 0}}};
  for (const InsetCase& c : cases) EXPECT_EQ(platform::Input::shapeInsets({c.w, c.h}), c.insets) << c.w << "x" << c.h;
}

class SafeAreaLayout : public ::testing::Test {
 protected:
  // Without reported insets the ones derived from the shape apply. Size and insets both go in
  // before the load, so the first layout sees them.
  void open(Vec2 screen, const platform::Vec4* reported = nullptr) {
    h.world.input().injected().setScreenSize(screen);
    if (reported) h.world.input().injected().setSafeInsets(*reported);
    h.load("Main");
    h.step(2);
  }
  platform::Rect rectOf(const std::string& path) { return h.find(path)->getComponent<RectTransform>()->worldRect(); }
  // Where the UI walk, which draws and takes touches, puts the element.
  platform::Rect drawnRectOf(const std::string& path) {
    // Compares objects rather than names, so another element of the same name cannot match. An
    // element that is not in the draw list is recorded as a failure.
    for (const auto& e : h.world.system<platform::UiSystem>()->drawList())
      if (e.object == h.find(path)) return e.screenRect;
    ADD_FAILURE() << path << " not drawn";
    return {};
  }
  platform::testing::Harness h;
};

// At 1170x2532 the top inset is 141, so the bar, caption and coins must end at or below 2391.
// Screens, the shade and the tap area ignore the inset and reach 2532.
TEST_F(SafeAreaLayout, TheHudClearsTheNotchWhileTheScreenStillFillsTheFrame) {
  open({1170, 2532});
  for (const char* top : {"Canvas/Game/LevelText", "Canvas/Game/Coins", "Canvas/Game/ProgressBar"}) {
    EXPECT_LE(rectOf(top).max.y, 2532.0f - 141.0f) << top << " below the notch";
    const platform::Rect drawn = drawnRectOf(top);
    EXPECT_NEAR(drawn.max.y, rectOf(top).max.y, 0.5f) << top << " drawn where it is laid out";
  }
  EXPECT_NEAR(rectOf("Canvas/Game").max.y, 2532.0f, 1.0f) << "the screen itself still reaches the top";
  EXPECT_NEAR(rectOf("Canvas/LevelComplete/Panel").max.y, 2532.0f, 1.0f) << "the shade still covers the notch";
  // The tap that starts the run is taken anywhere on the screen, the notch band included.
  EXPECT_NEAR(rectOf("Canvas/Menu/TapArea").max.y, 2532.0f, 1.0f);
  EXPECT_NEAR(drawnRectOf("Canvas/Menu/TapArea").max.y, 2532.0f, 1.0f);
  EXPECT_NEAR(drawnRectOf("Canvas/Menu/TapArea").min.y, 0.0f, 1.0f);
}

// The touch at y = 2492 is inside the notch band, which runs from 2391 to 2532, and must still
// move the state from MENU to GAME.
TEST_F(SafeAreaLayout, ATapInTheNotchBandStartsTheRun) {
  open({1170, 2532});
  ASSERT_EQ(Corvane::UIManager::statics(h.world).gameState, Corvane::UIManager::GameState::MENU);
  h.touchDown(585, 2532 - 40);
  h.step();
  h.touchUp(585, 2532 - 40);
  h.step(3);
  EXPECT_EQ(Corvane::UIManager::statics(h.world).gameState, Corvane::UIManager::GameState::GAME);
}

// A second harness of the same size without reported insets serves as the baseline; 720x1280 gets
// none from its shape. The caption must then sit exactly 60 pixels lower and the play button 30
// higher.
TEST_F(SafeAreaLayout, ReportedInsetsMoveTheHudByThatMuch) {
  platform::testing::Harness plain;
  plain.world.input().injected().setScreenSize({720, 1280});
  plain.load("Main");
  plain.step(2);
  const float before = plain.find("Canvas/Game/LevelText")->getComponent<RectTransform>()->worldRect().max.y;
  const platform::Vec4 reported{60, 0, 30, 0};
  open({720, 1280}, &reported);
  EXPECT_NEAR(rectOf("Canvas/Game/LevelText").max.y, before - 60.0f, 0.5f);
  EXPECT_NEAR(rectOf("Canvas/Menu/PlayButton").min.y,
              plain.find("Canvas/Menu/PlayButton")->getComponent<RectTransform>()->worldRect().min.y + 30.0f, 0.5f)
      << "the bottom buttons rise above the home bar";
}

// The p in front of the sizes is part of a plain identifier, as test names may not contain spaces
// or punctuation.
INSTANTIATE_TEST_SUITE_P(Sizes, ScreenLayout,
                         ::testing::Values(Size{"p720x1280", 720, 1280}, Size{"p1080x1920", 1080, 1920},
                                           Size{"p1080x2400", 1080, 2400}, Size{"p1170x2532", 1170, 2532},
                                           Size{"tablet1536x2048", 1536, 2048}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
