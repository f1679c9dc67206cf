/*
 * Lays out every screen at several phone and tablet sizes and checks that its elements stay inside
 * the frame. The fixture sets the injected screen size, loads Main and hands out world rectangles
 * in pixels. One test walks the five canvases of Main, the other loads the start scenes in turn at
 * the same size.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenGroup.h"
#include "platform/ui/Text.h"
#include "support/Harness.h"

namespace {

using platform::GameObject;
using platform::RectTransform;
using platform::Vec2;

struct Size {
  const char* name;
  float w, h;
};

class ScreenLayout : public ::testing::TestWithParam<Size> {
 protected:
  // The size is set before the load, so the scene is laid out for it from its first frame.
  void SetUp() override {
    h.world.input().injected().setScreenSize({GetParam().w, GetParam().h});
    h.load("Main");
    h.step(2);
  }
  // A missing object is reported with its path and yields an empty rectangle. An object that
  // exists must carry a RectTransform.
  platform::Rect rectOf(const std::string& path) {
    GameObject* o = h.find(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? o->getComponent<RectTransform>()->worldRect() : platform::Rect{};
  }
  // Every element under a screen lies on the screen.
  void expectOnScreen(GameObject& o, const std::string& path) {
    // An element that is switched off is not measured, but the walk still goes on to its children,
    // each judged by its own flag. One pixel of slack absorbs rounding.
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
  // Named hh because h is the harness.
  const float w = GetParam().w, hh = GetParam().h;
  for (const char* screen :
       {"Canvas/Menu", "Canvas/Game", "Canvas/LevelComplete", "Canvas/GameOver", "Canvas/Settings"}) {
    const platform::Rect r = rectOf(screen);
    EXPECT_NEAR(r.min.x, 0.0f, 1.0f) << screen;
    EXPECT_NEAR(r.min.y, 0.0f, 1.0f) << screen;
    EXPECT_NEAR(r.max.x, w, 1.0f) << screen;
    EXPECT_NEAR(r.max.y, hh, 1.0f) << screen;
    for (GameObject* c : h.find(screen)->children()) expectOnScreen(*c, std::string(screen) + "/" + c->name());
  }
  // y grows upwards, so min.y is the lower edge: on a 1280 high screen the whole element must lie
  // above 1024.
  for (const char* top : {"Canvas/Game/ProgressBar", "Canvas/Game/LevelText", "Canvas/Game/Coins"})
    EXPECT_GT(rectOf(top).min.y, 0.8f * hh) << top << " sits in the top band";
}

TEST_P(ScreenLayout, TheStartScreensFitTheFrame) {
  for (const char* scene : {"Splash", "MainMenu", "Loading"}) {
    // Replaces the Main scene that SetUp loaded; the screen size is not set again.
    h.load(scene);
    h.step();
    for (GameObject* c : h.find("Canvas")->children()) expectOnScreen(*c, std::string(scene) + "/" + c->name());
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenLayout,
                         ::testing::Values(Size{"p720x1280", 720, 1280}, Size{"p1080x1920", 1080, 1920},
                                           Size{"p1080x2400", 1080, 2400}, Size{"p1170x2532", 1170, 2532},
                                           Size{"tablet1536x2048", 1536, 2048}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
