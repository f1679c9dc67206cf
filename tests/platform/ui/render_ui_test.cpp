/*
 * Checks what the UI and world labels hand to the renderer, by reading the draw list instead of
 * pixels. The fixture builds a canvas and a RenderSystem; tests add elements, call frame() to step
 * the world, then measure the resulting quads. The expected numbers assume a 720 by 1280 screen,
 * whose centre is (360, 640). Element offsets count upwards from that centre, while batch
 * positions count downwards from the top.
 */
#include <gtest/gtest.h>

#include "platform/gfx/Camera.h"
#include "platform/gfx/RenderSystem.h"
#include "platform/ui/Ui.h"
#include "support/Harness.h"

namespace platform {
namespace {

// A canvas at the reference size, so canvas units are pixels.
class UiPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas = h.world.createObject("Canvas");
    canvas->addComponent<RectTransform>();
    canvas->addComponent<Canvas>();
    system = h.world.addSystem<RenderSystem>(h.world);
  }
  // A centred element of the given size, its centre `offset` from the screen centre.
  GameObject* element(const char* name, Vec2 size, Vec2 offset = {0, 0}, GameObject* parent = nullptr) {
    // Without a parent the element hangs directly under the canvas, so its offset is measured from
    // the screen centre.
    GameObject* o = h.world.createObject(name, parent ? parent : canvas);
    auto* r = o->addComponent<RectTransform>();
    r->sizeDelta = size;
    r->anchoredPosition = offset;
    return o;
  }
  Image* image(GameObject* o, Vec4 color = Vec4(1)) {
    auto* i = o->addComponent<Image>();
    i->color = color;
    return i;
  }
  // Steps the world once, so changes made since the last call show up. The result refers to the
  // draw list's own batch; copy out whatever must survive the next call, as the button test does
  // with its resting rectangle.
  const UiBatch& frame() {
    h.step();
    return system->drawList().ui;
  }
  // Bounds of the i-th quad (6 vertices each) of the batch.
  static ScreenRect quad(const UiBatch& ui, size_t i) {
    // Vertices 0 and 2 of a quad are opposite corners, top left and bottom right, so their
    // difference gives a positive width and height.
    const auto& v = ui.vertices();
    const glm::vec2 a = v[i * 6].position, b = v[i * 6 + 2].position;
    return {a.x, a.y, b.x - a.x, b.y - a.y};
  }

  testing::Harness h;
  GameObject* canvas = nullptr;
  RenderSystem* system = nullptr;
};

TEST_F(UiPaintTest, ImagesFillTheirRectFromTheBottomLeftOrigin) {
  image(element("Panel", {200, 100}, {0, 300}), {1, 0, 0, 1});
  const UiBatch& ui = frame();
  ASSERT_EQ(ui.vertices().size(), 6u);
  const ScreenRect r = quad(ui, 0);
  // Centred, 300 units above the middle: y grows downwards in the batch.
  EXPECT_FLOAT_EQ(r.x, 260);
  // The centre lies at 640 - 300 = 340, and half the height above it puts the top edge at 290.
  EXPECT_FLOAT_EQ(r.y, 640 - 300 - 50);
  EXPECT_FLOAT_EQ(r.w, 200);
  EXPECT_FLOAT_EQ(r.h, 100);
  EXPECT_EQ(ui.vertices()[0].color, Vec4(1, 0, 0, 1));
}

TEST_F(UiPaintTest, FillAmountCutsTheImageAlongItsMethod) {
  struct Case {
    FillMethod method;
    ScreenRect expected;
    UiShape shape;
  };
  // The full rectangle is 200 by 100 at (260, 590). A quarter keeps the left 50 units or the
  // bottom 25, and since y grows downwards the latter starts at 690 - 25 = 665. The radial fill
  // keeps the whole quad and leaves the cutting to the Pie shape.
  const Case cases[] = {
      {FillMethod::Horizontal, {260, 590, 50, 100}, UiShape::RoundedRect},
      {FillMethod::Vertical, {260, 665, 200, 25}, UiShape::RoundedRect},
      {FillMethod::Radial360, {260, 590, 200, 100}, UiShape::Pie},
  };
  GameObject* bar = element("Bar", {200, 100});
  Image* fill = image(bar);
  fill->fillAmount = 0.25f;
  for (const Case& c : cases) {
    fill->fillMethod = c.method;
    const UiBatch& ui = frame();
    ASSERT_EQ(ui.vertices().size(), 6u);
    const ScreenRect r = quad(ui, 0);
    EXPECT_FLOAT_EQ(r.x, c.expected.x);
    EXPECT_FLOAT_EQ(r.y, c.expected.y);
    EXPECT_FLOAT_EQ(r.w, c.expected.w);
    EXPECT_FLOAT_EQ(r.h, c.expected.h);
    // The shape id travels in the vertex data as a float, hence the cast.
    EXPECT_EQ(ui.vertices()[0].shape.x, float(c.shape));
  }
}

TEST_F(UiPaintTest, ScreenGroupsFadeAndDisabledCanvasesHide) {
  GameObject* panel = element("Panel", {100, 100});
  image(panel, {1, 1, 1, 0.8f});
  auto* group = panel->addComponent<ScreenGroup>();
  group->alpha = 0.5f;
  // The group's alpha multiplies the image's own: 0.8 * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(frame().vertices()[0].color.a, 0.4f);
  group->alpha = 0.0f;
  // Fully faded elements add no vertices at all, rather than transparent ones.
  EXPECT_TRUE(frame().vertices().empty());
  // Back to full alpha, so that the empty batch below can only come from the disabled canvas.
  group->alpha = 1.0f;
  canvas->getComponent<Canvas>()->setEnabled(false);
  EXPECT_TRUE(frame().vertices().empty());
}

TEST_F(UiPaintTest, PressedButtonsShowTheirTintAndSink) {
  GameObject* button = element("Play", {300, 100});
  image(button, {1, 0.5f, 0, 1});
  auto* b = button->addComponent<Button>();
  const ScreenRect rest = quad(frame(), 0);
  // The hook is called directly, without input. No release follows, so the button is still pressed
  // when the transition changes below.
  b->onPointerDown(PointerEvent{});
  const UiBatch& ui = frame();
  EXPECT_EQ(ui.vertices()[0].color, Vec4(1, 0.5f, 0, 1) * b->pressedColor);
  // A larger y is lower on the screen, so the pressed button has moved down.
  EXPECT_GT(quad(ui, 0).y, rest.y);
  b->transition = ButtonTransition::Scale;
  const ScreenRect scaled = quad(frame(), 0);
  EXPECT_NEAR(scaled.w, 300 * b->pressedScale, 0.01f);
  EXPECT_NEAR(scaled.x + scaled.w / 2, 360, 0.01f);  // scaled around its pivot
}

TEST_F(UiPaintTest, ScrollViewContentIsClippedToTheViewport) {
  GameObject* view = element("Scroll", {400, 200});
  image(view, {0, 0, 0, 0.3f});
  auto* scroll = view->addComponent<ScrollView>();
  GameObject* content = element("Content", {1200, 200}, {0, 0}, view);
  image(element("Card", {300, 180}, {-450, 0}, content));
  image(element("Card", {300, 180}, {450, 0}, content));
  scroll->content = content->getComponent<RectTransform>();
  const UiBatch& ui = frame();
  ScreenRect clip{};
  // Commands as wide as the screen are not clipped by the view, so only narrower ones count. If
  // none is found, clip stays zero and the checks fail.
  for (const UiCommand& c : ui.commands())
    if (c.vertexCount > 0 && c.clip.w < 720) clip = c.clip;
  // The 400 by 200 viewport is centred: 360 - 200 = 160 and 640 - 100 = 540. The content's width
  // of 1200 must not show up here.
  EXPECT_FLOAT_EQ(clip.x, 160);
  EXPECT_FLOAT_EQ(clip.w, 400);
  EXPECT_FLOAT_EQ(clip.y, 540);
  EXPECT_FLOAT_EQ(clip.h, 200);
}

TEST_F(UiPaintTest, TextWrapsAtItsRectAndDrawsOutlineUnderneath) {
  GameObject* label = element("Hint", {300, 200});
  auto* text = label->addComponent<Text>();
  text->text = "SWIPE TO STEER THE CROWD";
  text->fontSize = 40;
  text->outlineColor = {0, 0, 0, 1};
  const UiBatch& ui = frame();
  // The extremes start inverted, so the first quad replaces them.
  float top = 1e9f, bottom = -1e9f, left = 1e9f, right = -1e9f;
  int outlines = 0, glyphs = 0;
  for (size_t q = 0; q < ui.vertices().size() / 6; ++q) {
    const bool outline = ui.vertices()[q * 6].shape.x == float(UiShape::TextOutline);
    // Outline glyphs come first, then the text over them.
    if (outline) {
      EXPECT_EQ(glyphs, 0);
    }
    (outline ? outlines : glyphs)++;
    const ScreenRect r = quad(ui, q);
    top = std::min(top, r.y), bottom = std::max(bottom, r.y + r.h);
    left = std::min(left, r.x), right = std::max(right, r.x + r.w);
  }
  EXPECT_EQ(glyphs, 20);  // letters without the spaces
  EXPECT_EQ(outlines, glyphs);
  // The 300-unit box spans 210 to 510. Outline quads are measured too, so 8 pixels of slack are
  // allowed on each side.
  EXPECT_GE(left, 210.0f - 8.0f);
  EXPECT_LE(right, 510.0f + 8.0f);
  EXPECT_GT(bottom - top, 2 * 40.0f);  // more than two lines
}

// Balances and amounts stay on one line inside their box, however long they get.
TEST_F(UiPaintTest, NumberLabelsNeverWrapAndShrinkIntoTheirBox) {
  // Neither wrap nor shrinkToFit is set here, so the behaviour has to follow from the text itself.
  // Several samples contain a space, where ordinary text could break.
  for (const char* number : {"1 590", "12 345", "999 999", "+ 200", "x3"}) {
    GameObject* label = element("Balance", {70, 120});
    auto* text = label->addComponent<Text>();
    text->text = number;
    text->fontSize = 40;
    const UiBatch& ui = frame();
    float top = 1e9f, bottom = -1e9f, left = 1e9f, right = -1e9f;
    for (size_t q = 0; q < ui.vertices().size() / 6; ++q) {
      const ScreenRect r = quad(ui, q);
      top = std::min(top, r.y), bottom = std::max(bottom, r.y + r.h);
      left = std::min(left, r.x), right = std::max(right, r.x + r.w);
    }
    EXPECT_LT(bottom - top, 40.0f * 1.2f) << number << " on one line";
    // The 70-unit box centred on 360 spans 325 to 395.
    EXPECT_GE(left, 325.0f - 4.0f) << number;  // glyph quads carry a pixel or two of edge
    EXPECT_LE(right, 395.0f + 4.0f) << number;
    // Removes the label so that the next round measures only its own glyphs.
    h.world.destroy(label);
  }
}

// A line asked to shrink (the test banner's, on a 390-pixel phone) fits its box on one line.
TEST_F(UiPaintTest, ALabelAskedToShrinkStaysWholeOnOneLine) {
  GameObject* label = element("Banner", {200, 60});
  auto* text = label->addComponent<Text>();
  text->text = "Test banner - local/corvane-dash/banner";
  text->fontSize = 26;
  text->wrap = false;
  text->shrinkToFit = true;
  const UiBatch& ui = frame();
  float left = 1e9f, right = -1e9f;
  size_t glyphs = 0;
  for (size_t q = 0; q < ui.vertices().size() / 6; ++q, ++glyphs) {
    const ScreenRect r = quad(ui, q);
    left = std::min(left, r.x), right = std::max(right, r.x + r.w);
  }
  // The text has 39 characters, three of them spaces without a quad. The full count shows that
  // shrinking drops no letters.
  EXPECT_EQ(glyphs, 36u) << "every letter drawn";
  EXPECT_GE(left, 260.0f - 4.0f);
  EXPECT_LE(right, 460.0f + 4.0f);
}

TEST_F(UiPaintTest, LabelsInTheWorldFaceTheCameraWhenBillboarded) {
  GameObject* cam = h.world.createObject("Cam");
  cam->addComponent<Camera>();
  cam->setPosition({0, 10, -10});
  // The view axis passes through (0, 0, 5), below the label at height 2. A label turned towards
  // the camera's position would thus differ from one parallel to the screen, and the check against
  // forward() tells them apart.
  cam->setRotation(glm::quatLookAtLH(glm::normalize(Vec3(0, -10, 15)), Vec3(0, 1, 0)));
  GameObject* label = h.world.createObject("Counter");
  label->setPosition({0, 2, 5});
  auto* t = label->addComponent<Text3D>();
  t->text = "50";
  t->fontSize = 10.0f;
  t->characterSize = 0.1f;
  for (bool billboard : {false, true}) {
    t->billboard = billboard;
    h.step();
    ASSERT_EQ(system->drawList().texts.size(), 1u);
    const TextDraw& d = system->drawList().texts[0];
    EXPECT_EQ(d.text, "50");
    // The third column of the model matrix is the label's local z axis; normalizing removes any
    // scale.
    const Vec3 normal = glm::normalize(Vec3(d.model[2]));
    // Plain labels are read from -z; billboards lie in the screen plane, read along the view.
    EXPECT_NEAR(glm::dot(normal, billboard ? cam->forward() : Vec3(0, 0, 1)), 1.0f, 1e-3f);
    // Font line height at size 1, times the drawn size, must equal the height the component
    // reports, so layout and drawing agree.
    EXPECT_NEAR(d.size * FontAtlas::shared().lineHeight(1.0f), t->lineHeight(), 1e-4f);
  }
  t->setEnabled(false);
  h.step();
  EXPECT_TRUE(system->drawList().texts.empty());
}

}  // namespace
}  // namespace platform
