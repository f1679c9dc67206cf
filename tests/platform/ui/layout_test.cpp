/*
 * Checks where UI elements end up on screen, how screen groups combine down the tree, and which
 * canvases are drawn in which order. Each test builds a small tree in a UiWorld, sets fields on
 * the components and compares pixel rectangles or draw-list entries with values worked out by
 * hand. Where an element can compute a result itself and the draw list carries it too, both are
 * held to the same expectation. Screen y grows upwards here.
 */
#include <gtest/gtest.h>

#include "platform/ui/ui_harness.h"

namespace platform::uitest {
namespace {

// Anchors are fractions of the parent, while position and sizeDelta are in canvas units and get
// scaled. sizeDelta adds to the span between the anchors, so a negative one insets: 720 - 40 = 680
// wide, from 20 to 700. On the scaled screen the centred case has its centre at 540 + 10 * 1.5 =
// 555 and a width of 150, hence 480 to 630.
struct LayoutCase {
  const char* name;
  Vec2 screen;
  Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  Vec2 expectedMin, expectedMax;  // pixels
};

// 720x1280 is the reference (scale 1); 1080x1920 scales by 1.5; a landscape 1280x720 blends
// the width and height ratios to exactly 1.
const LayoutCase kLayoutCases[] = {
    {"centred, reference screen",
     {720, 1280},
     {.5f, .5f},
     {.5f, .5f},
     {.5f, .5f},
     {10, 20},
     {100, 50},
     {320, 635},
     {420, 685}},
    {"centred, scaled screen",
     {1080, 1920},
     {.5f, .5f},
     {.5f, .5f},
     {.5f, .5f},
     {10, 20},
     {100, 50},
     {480, 952.5f},
     {630, 1027.5f}},
    {"centred, landscape blend",
     {1280, 720},
     {.5f, .5f},
     {.5f, .5f},
     {.5f, .5f},
     {10, 20},
     {100, 50},
     {600, 355},
     {700, 405}},
    {"stretched with insets, reference",
     {720, 1280},
     {0, 0},
     {1, 1},
     {.5f, .5f},
     {0, 0},
     {-40, -100},
     {20, 50},
     {700, 1230}},
    {"stretched with insets, scaled",
     {1080, 1920},
     {0, 0},
     {1, 1},
     {.5f, .5f},
     {0, 0},
     {-40, -100},
     {30, 75},
     {1050, 1845}},
    {"top-right corner, reference",
     {720, 1280},
     {1, 1},
     {1, 1},
     {1, 1},
     {-10, -10},
     {100, 40},
     {610, 1230},
     {710, 1270}},
    {"top-right corner, scaled",
     {1080, 1920},
     {1, 1},
     {1, 1},
     {1, 1},
     {-10, -10},
     {100, 40},
     {915, 1845},
     {1065, 1905}},
    {"bottom bar stretched across, reference",
     {720, 1280},
     {0, 0},
     {1, 0},
     {.5f, 0},
     {0, 30},
     {0, 80},
     {0, 30},
     {720, 110}},
    {"bottom bar stretched across, scaled",
     {1080, 1920},
     {0, 0},
     {1, 0},
     {.5f, 0},
     {0, 30},
     {0, 80},
     {0, 45},
     {1080, 165}},
};

TEST(UiLayout, AnchorsPivotAndStretchFollowTheScreenSize) {
  for (const auto& c : kLayoutCases) {
    UiWorld ui(c.screen);
    RectTransform* r = ui.element("E", nullptr, c.anchoredPosition, c.sizeDelta);
    // The anchors and pivot change after the element was made, and worldRect() is read without a
    // step in between, so it has to work from the current fields.
    r->anchorMin = c.anchorMin;
    r->anchorMax = c.anchorMax;
    r->pivot = c.pivot;
    expectRectNear(r->worldRect(), c.expectedMin, c.expectedMax, c.name);
    // The draw list places elements exactly as the element computes itself.
    for (const UiElement& e : ui.ui->drawList()) {
      if (e.object == &r->gameObject()) expectRectNear(e.screenRect, c.expectedMin, c.expectedMax, c.name);
    }
  }
}

TEST(UiLayout, LocalScaleScalesTheElementAndItsChildrenAroundThePivot) {
  UiWorld ui;
  RectTransform* panel = ui.element("Panel", nullptr, {0, 0}, {400, 400});
  // Half scale turns 400 units into 200 pixels around the centre (360, 640), hence 260 to 460
  // across.
  panel->gameObject().setLocalScale(Vec3(0.5f));
  RectTransform* corner = ui.element("Corner", &panel->gameObject(), {0, 0}, {100, 100});
  // Anchored and pivoted at the parent's top-right corner, the child keeps that corner at (460,
  // 740) and takes up 100 * 0.5 = 50 pixels to the left and down.
  corner->anchorMin = corner->anchorMax = corner->pivot = Vec2(1.0f);

  expectRectNear(panel->worldRect(), {260, 540}, {460, 740}, "panel");
  expectRectNear(corner->worldRect(), {410, 690}, {460, 740}, "corner");
  // rect() ignores scale and is measured from the pivot, so a top-right pivot puts the whole
  // rectangle at negative coordinates.
  expectRectNear(corner->rect(), {-100, -100}, {0, 0}, "corner in its own units");
  EXPECT_TRUE(corner->containsScreenPoint({420, 700}));
  // Five pixels left of the scaled edge at 410; without the parent's scale the element would reach
  // to 360 and contain this point.
  EXPECT_FALSE(corner->containsScreenPoint({405, 700}));
  EXPECT_EQ(corner->pixelScale(), Vec2(0.5f));
  // The point is 25 pixels left of and below the pivot at (460, 740); dividing by the pixel scale
  // of 0.5 gives -50 units.
  EXPECT_EQ(corner->screenToLocal({435, 715}), Vec2(-50.0f, -50.0f));
}

TEST(UiLayout, ScreenSizeChangesTakeEffectOnTheNextFrame) {
  UiWorld ui;
  RectTransform* r = ui.element("E", nullptr, {0, 0}, {100, 100});
  EXPECT_FLOAT_EQ(r->worldRect().width(), 100.0f);
  // Doubling both sides of the reference gives scale 2. After the step the element is 200 pixels
  // wide around the new centre (720, 1280).
  ui.input().setScreenSize({1440, 2560});
  ui.step();
  EXPECT_FLOAT_EQ(ui.canvas->getComponent<Canvas>()->scaleFactor(), 2.0f);
  expectRectNear(r->worldRect(), {620, 1180}, {820, 1380}, "after the resize");
}

struct GroupExpectation {
  const char* name;
  float alpha;
  bool interactable;
  bool blocksRaycasts;
};

TEST(UiScreenGroup, EffectsMultiplyAndAndUpTheTreeUntilAGroupIgnoresItsParents) {
  struct Node {
    const char* name;
    // Index of the parent in this same array, or -1 for the canvas. A parent must come before its
    // children, since the loop below looks it up among the objects already made.
    int parent;
    bool hasGroup;
    float alpha;
    bool interactable, blocks, ignore;
  };
  const Node nodes[] = {
      {"Screen", -1, true, 0.5f, true, true, false},    {"Panel", 0, true, 0.5f, false, true, false},
      {"Label", 1, false, 1, true, true, false},        {"Popup", 1, true, 0.8f, true, true, true},
      {"PopupLabel", 3, false, 1, true, true, false},   {"Ghost", 0, true, 1, true, false, false},
      {"GhostChild", 5, true, 0.5f, true, true, false},
  };
  // Same order as nodes, matched by index. Panel gets 0.5 * 0.5 = 0.25 and passes it to Label.
  // Popup ignores its parents, so it keeps 0.8 and is interactable inside a Panel that is not, and
  // its label follows it. GhostChild allows raycasts itself but is overruled by Ghost.
  const GroupExpectation expected[] = {
      {"Screen", 0.5f, true, true},       {"Panel", 0.25f, false, true},    {"Label", 0.25f, false, true},
      {"Popup", 0.8f, true, true},        {"PopupLabel", 0.8f, true, true}, {"Ghost", 0.5f, true, false},
      {"GhostChild", 0.25f, true, false},
  };
  UiWorld ui;
  std::vector<GameObject*> made;
  for (const Node& n : nodes) {
    GameObject* parent = n.parent < 0 ? ui.canvas : made[size_t(n.parent)];
    RectTransform* r = ui.element(n.name, parent, {0, 0}, {10, 10});
    if (n.hasGroup) {
      auto* g = r->gameObject().addComponent<ScreenGroup>();
      g->alpha = n.alpha;
      g->interactable = n.interactable;
      g->blocksRaycasts = n.blocks;
      g->ignoreParentGroups = n.ignore;
    }
    made.push_back(&r->gameObject());
  }
  const std::vector<UiElement> list = ui.ui->drawList();
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& want = expected[i];
    const ScreenGroup::Effect got = ScreenGroup::effectOn(*made[i]);
    EXPECT_FLOAT_EQ(got.alpha, want.alpha) << want.name;
    EXPECT_EQ(got.interactable, want.interactable) << want.name;
    EXPECT_EQ(got.blocksRaycasts, want.blocksRaycasts) << want.name;
    // The draw list holds the canvas as well and has its own order, so entries are matched by
    // object rather than by index.
    for (const UiElement& e : list) {
      if (e.object != made[i]) continue;
      EXPECT_FLOAT_EQ(e.alpha, want.alpha) << want.name << " in the draw list";
      EXPECT_EQ(e.interactable, want.interactable) << want.name << " in the draw list";
      EXPECT_EQ(e.blocksRaycasts, want.blocksRaycasts) << want.name << " in the draw list";
    }
  }
  // A disabled group counts as absent.
  made[1]->getComponent<ScreenGroup>()->setEnabled(false);
  // With Panel's group off, Label falls back to Screen alone: alpha 0.5 rather than 0.25, and
  // interactable again.
  EXPECT_FLOAT_EQ(ScreenGroup::effectOn(*made[2]).alpha, 0.5f);
  EXPECT_TRUE(ScreenGroup::effectOn(*made[2]).interactable);
}

TEST(UiCanvas, TheCanvasSwitchHidesEverythingUnderIt) {
  UiWorld ui;
  ui.element("E", nullptr, {0, 0}, {100, 100});
  auto* canvas = ui.canvas->getComponent<Canvas>();
  // Two entries: the canvas object itself and the one element.
  EXPECT_EQ(ui.ui->drawList().size(), 2u);
  canvas->setEnabled(false);
  EXPECT_TRUE(ui.ui->drawList().empty());
  // The child is still enabled itself; it is hidden because the canvas above it is off.
  EXPECT_FALSE(Canvas::shows(*ui.canvas->child(0)));
  canvas->setEnabled(true);
  EXPECT_EQ(ui.ui->drawList().size(), 2u);
}

// Overlay is made before Later, and Top before Mid, so plain creation order would fail. The
// expected list also shows that the contents of one canvas stay together and follow their canvas
// directly.
TEST(UiCanvas, RootCanvasesDrawBySortingOrderThenHierarchy) {
  UiWorld ui;
  GameObject* overlay = ui.makeCanvas("Overlay", 5);
  GameObject* later = ui.makeCanvas("Later", 0);
  ui.element("Base", nullptr, {0, 0}, {10, 10});
  ui.element("Top", overlay, {0, 0}, {10, 10});
  ui.element("Mid", later, {0, 0}, {10, 10});
  std::vector<std::string> order;
  for (const UiElement& e : ui.ui->drawList()) order.push_back(e.object->name());
  EXPECT_EQ(order, (std::vector<std::string>{"UiRoot", "Base", "Later", "Mid", "Overlay", "Top"}));
}

}  // namespace
}  // namespace platform::uitest
