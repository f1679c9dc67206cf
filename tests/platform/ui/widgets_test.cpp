/*
 * Drives buttons, text, images, sliders and scroll views with simulated touches and reads the
 * component fields back. Some tests load a JSON fixture in which clicks and slider changes are
 * bound to a probe component that records each call; others assemble elements in code, so that
 * every expected coordinate can be worked out by hand. Raw touch calls are followed by a step
 * before the tests look at the outcome. The last test feeds the loader small scene files, nearly
 * all broken, and checks the error text and that nothing was built.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/data/Content.h"
#include "platform/data/Reflect.h"
#include "platform/ui/ui_harness.h"
#include "support/Harness.h"

namespace platform::uitest {

// A game component with bindable operations, as a screen controller would have.
class BindingProbe : public Component {
 public:
  // Keeps arguments as well as names, so one vector comparison proves which operations ran, in
  // which order and how often. The fixture's button and its slider both report here.
  std::vector<std::string> calls;
  void SetGame(int level) { calls.push_back("SetGame " + std::to_string(level)); }
  void Count() { calls.push_back("Count"); }
};

// Scene data binds to operations by these strings, so renaming one here breaks the fixture's
// bindings. An operation name that the target does not offer fails the load, as the Launch row of
// kBadData shows.
PLATFORM_REGISTER_COMPONENT(BindingProbe) {
  t.method("SetGame", &BindingProbe::SetGame);
  t.method("Count", &BindingProbe::Count);
}

namespace {

// Also serves as the content root for LoadedWidgets, so these tests read their own small content
// folder.
const std::filesystem::path kFixtures = std::filesystem::path(CROWDRUN_SOURCE_DIR) / "tests/fixtures/ui";

// Loads the fixture scene while it is being constructed. A failed load does not throw but leaves
// its message in error, so a test must assert that error is empty before it looks anything up.
struct LoadedWidgets : UiWorld {
  Content content{kFixtures};
  // Runs after the UiWorld base and content are ready, because members initialise in declaration
  // order; moving this line above content would use it before its construction.
  std::string error = content.buildSceneFile(world, kFixtures / "widgets.json");
  // Dereferences the lookup unchecked, so it may be called only after a load that succeeded.
  BindingProbe* game() { return world.find("Game")->getComponent<BindingProbe>(); }
};

TEST(UiButton, AClickCallsTheBoundOperationsInOrderWithTheirArguments) {
  LoadedWidgets ui;
  ASSERT_EQ(ui.error, "");
  ui.step();
  ui.tap({360, 640});
  EXPECT_EQ(ui.game()->calls, (std::vector<std::string>{"SetGame 3", "Count"}));

  // The probe is not cleared, so the two calls of the first tap remain and a count still at 2
  // means the second tap added none.
  ui.world.find("Canvas/Play")->getComponent<Button>()->interactable = false;
  ui.tap({360, 640});
  EXPECT_EQ(ui.game()->calls.size(), 2u) << "a switched-off button calls nothing";
}

TEST(UiWidgets, SceneDataFillsEveryWidgetField) {
  LoadedWidgets ui;
  ASSERT_EQ(ui.error, "");
  const auto* label = ui.world.find("Canvas/Play/Label")->getComponent<Text>();
  EXPECT_EQ(label->text, "PLAY");
  EXPECT_EQ(label->alignment, TextAlignment::MiddleLeft);
  EXPECT_TRUE(label->bold);
  EXPECT_EQ(label->outlineColor, Vec4(0, 0, 0, 1));
  const auto* image = ui.world.find("Canvas/Play")->getComponent<Image>();
  EXPECT_EQ(image->sprite, "rounded");
  // 0xCC is 204, and 204 / 255 = 0.8; the tolerance covers the conversion from a byte to a float.
  EXPECT_NEAR(image->color.g, 0xCC / 255.0f, 1e-6f);
  const auto* fill = ui.world.find("Canvas/Progress/Fill")->getComponent<Image>();
  EXPECT_EQ(fill->fillMethod, FillMethod::Radial360);
  EXPECT_FLOAT_EQ(fill->fillAmount, 0.5f);
  EXPECT_EQ(ui.world.find("Canvas")->getComponent<Canvas>()->sortingOrder, 2);

  const auto* counter = ui.world.find("Squad")->getComponent<Text3D>();
  EXPECT_EQ(counter->text, "12");
  EXPECT_FLOAT_EQ(counter->fontSize, 40.0f);
  EXPECT_FLOAT_EQ(counter->characterSize, 0.05f);
  EXPECT_EQ(counter->color, Vec4(1, 0, 0, 1));
  EXPECT_EQ(counter->alignment, TextAlignment::MiddleCenter);
  EXPECT_TRUE(counter->billboard);
  // Derived from the two sizes above: 40 * 0.05 = 2, and the line height is a tenth of that.
  EXPECT_FLOAT_EQ(counter->lineHeight(), 0.2f);
  // The automation interface reads the same fields by name.
  EXPECT_EQ(Registry::instance().find("Text3D")->field("text")->save(*counter), "12");
  // Enumerations are saved by name and not by number, in the same spelling that scene data uses.
  EXPECT_EQ(Registry::instance().find("Text")->field("alignment")->save(*label), "MiddleLeft");
}

// One setValue call: the range, whether values snap to whole numbers, what goes in and what must
// be stored.
struct SliderCase {
  float minValue, maxValue;
  bool wholeNumbers;
  float input, expected;
};

const SliderCase kSliderCases[] = {
    {0, 1, false, 0.4f, 0.4f}, {0, 1, false, 1.7f, 1.0f},   {0, 1, false, -3.0f, 0.0f}, {0, 10, true, 3.4f, 3.0f},
    {0, 10, true, 3.6f, 4.0f}, {0, 10, true, 12.2f, 10.0f}, {-5, 5, false, 0.0f, 0.0f}, {2, 2, false, 7.0f, 2.0f},
};

TEST(UiSlider, ValuesClampToTheRangeAndStretchTheFill) {
  for (const auto& c : kSliderCases) {
    UiWorld ui;
    RectTransform* bar = ui.element("Bar", nullptr, {0, 0}, {400, 40});
    RectTransform* fill = ui.element("Fill", &bar->gameObject(), {0, 0}, {0, 0});
    auto* slider = bar->gameObject().addComponent<Slider>();
    slider->minValue = c.minValue;
    slider->maxValue = c.maxValue;
    // Starting at the minimum decides what the listener hears: a case that ends at the minimum is
    // no change at all.
    slider->value = c.minValue;
    slider->wholeNumbers = c.wholeNumbers;
    slider->fillRect = fill;
    std::vector<float> heard;
    slider->valueChanged.add(&heard, [&heard](float v) { heard.push_back(v); });

    slider->setValue(c.input);
    const std::string what = "setValue(" + std::to_string(c.input) + ") in " + std::to_string(c.minValue) + ".." +
                             std::to_string(c.maxValue);
    EXPECT_FLOAT_EQ(slider->value, c.expected) << what;
    // No step has run since setValue, so the call itself has to move the fill's right anchor.
    EXPECT_FLOAT_EQ(fill->anchorMax.x, slider->normalizedValue()) << what;
    // Setting -3 in 0..1 clamps to 0, where the slider already stood, so nothing is heard. Setting
    // 0 in -5..5 moves it from -5 and is heard once, with the stored value and not the raw input.
    EXPECT_EQ(heard, c.expected == c.minValue ? std::vector<float>{} : std::vector<float>{c.expected}) << what;
  }
}

TEST(UiSlider, PressingAndDraggingSetTheValueFromThePointer) {
  LoadedWidgets ui;
  ASSERT_EQ(ui.error, "");
  ui.step();
  auto* slider = ui.world.find("Canvas/Progress")->getComponent<Slider>();
  const auto* fill = ui.world.find("Canvas/Progress/Fill")->getComponent<RectTransform>();
  EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.25f) << "the fill follows the value from the start";
  // The bar spans x 160..560 on the reference screen.
  ui.input().touchDown({260, 340});
  // The press lands at (260 - 160) / 400 = 0.25, which is the value the slider already has, so
  // this step sends no notification.
  ui.step();
  EXPECT_FLOAT_EQ(slider->value, 0.25f);
  ui.input().touchMove({460, 340});
  // The pointer is now at (460 - 160) / 400 = 0.75.
  ui.step();
  EXPECT_FLOAT_EQ(slider->value, 0.75f);
  // 900 lies far right of the bar's end at 560, yet the drag still belongs to the slider and the
  // value clamps to 1.
  ui.input().touchUp({900, 340});
  ui.step();
  EXPECT_FLOAT_EQ(slider->value, 1.0f);
  EXPECT_FLOAT_EQ(fill->anchorMax.x, 1.0f);
  // Three touches but two calls: 0.25 to 0.75 and 0.75 to 1 are changes, the press at 0.25 is not.
  EXPECT_EQ(ui.game()->calls, (std::vector<std::string>{"Count", "Count"})) << "one notification per change";
}

// A 400x400 view on the reference screen (x 160..560, y 440..840) over three pages side by side.
struct Carousel : UiWorld {
  ScrollView* scroll = nullptr;
  RectTransform* content = nullptr;
  // Sits on the same object as the scroll view and records the pointer events that arrive there.
  PointerProbe* probe = nullptr;

  explicit Carousel(Vec2 screen = {720, 1280}, MovementType movement = MovementType::Elastic) : UiWorld(screen) {
    RectTransform* view = element("Scroll", nullptr, {0, 0}, {400, 400});
    view->gameObject().addComponent<Image>();
    scroll = view->gameObject().addComponent<ScrollView>();
    probe = view->gameObject().addComponent<PointerProbe>();
    content = element("Content", &view->gameObject(), {0, 0}, {1200, 400});
    // Anchors and pivot on the left edge make x = 0 the start of the content. The end is then at
    // 400 - 1200 = -800, and the tests below rely on these two numbers.
    content->anchorMin = content->anchorMax = content->pivot = Vec2(0.0f, 0.5f);
    scroll->content = content;
    scroll->vertical = false;
    scroll->movementType = movement;
  }
};

TEST(UiScrollView, DragNotificationsComeInOrderAndTheContentFollowsTheFinger) {
  Carousel ui;
  ui.input().touchDown({360, 640});
  ui.step();
  ui.input().touchMove({355, 640});  // under the drag threshold
  ui.step();
  EXPECT_TRUE(ui.probe->heard == std::vector<std::string>{"down"});
  // The repeated 300 is a frame in which the finger rests in the middle of the drag.
  for (float x : {330.0f, 300.0f, 300.0f, 240.0f}) {
    ui.input().touchMove({x, 700});
    ui.step();
  }
  EXPECT_TRUE(ui.scroll->dragging());
  // Measured from the press and not from where the threshold was crossed: 240 - 360 = -120.
  EXPECT_FLOAT_EQ(ui.content->anchoredPosition.x, -120.0f);
  EXPECT_FLOAT_EQ(ui.content->anchoredPosition.y, 0.0f) << "a horizontal view ignores vertical motion";
  ui.input().touchUp({240, 700});
  ui.step();
  EXPECT_FALSE(ui.scroll->dragging());
  // The release is still over the view, so a click arrives even after a drag, and the end of the
  // drag comes last.
  EXPECT_EQ(ui.probe->heard, (std::vector<std::string>{"down", "begin", "drag", "drag", "drag", "up", "click", "end"}));
  EXPECT_LT(ui.scroll->velocity.x, -100.0f) << "a release while moving leaves the content coasting";
}

TEST(UiScrollView, InertiaDecaysByTheDecelerationRatePerSecondUntilItStops) {
  Carousel ui;
  // Sets the velocity directly, so no drag has to be simulated. The glide must fit into the 800
  // units of travel or the elastic end would interfere: 600 / ln(1 / rate) < 800 holds for rates
  // below about 0.47.
  ui.scroll->velocity = Vec2(-600.0f, 0.0f);
  ui.step(60);
  EXPECT_NEAR(ui.scroll->velocity.x, -600.0f * ui.scroll->decelerationRate, 0.05f);
  const float afterOneSecond = ui.content->anchoredPosition.x;
  // Exponential decay: the first second covers 1 - rate of the whole glide of v0 / ln(1 / rate).
  const float wholeGlide = 600.0f / std::log(1.0f / ui.scroll->decelerationRate);
  // Frame steps trail the continuous curve by about half a frame of decay (under 2%).
  EXPECT_NEAR(afterOneSecond, -wholeGlide * (1.0f - ui.scroll->decelerationRate), 0.02f * wholeGlide);
  ui.step(600);
  // The comparison is exact. Multiplying by a rate only approaches zero, so the view has to cut a
  // small remaining speed to zero itself.
  EXPECT_EQ(ui.scroll->velocity, Vec2(0.0f));
  const float rest = ui.content->anchoredPosition.x;
  EXPECT_NEAR(rest, -wholeGlide, 0.025f * wholeGlide);
  ui.step(10);
  // Exact on purpose: once at rest, the content must not creep by even a rounding error.
  EXPECT_EQ(ui.content->anchoredPosition.x, rest);
}

// Bounds for the content's x, first while the finger holds it past the start, then after release.
struct OverscrollCase {
  MovementType movement;
  float duringMin, duringMax;  // content x while pulled 100 units past its start
  float settledMin, settledMax;
};

// Elastic must give way by less than the finger's 100 units and return to within half a unit.
// Clamped never leaves 0. Unrestricted follows all 100 units and may coast on after release, hence
// the open upper bound.
const OverscrollCase kOverscrollCases[] = {
    {MovementType::Elastic, 1.0f, 99.0f, -0.5f, 0.5f},
    {MovementType::Clamped, 0.0f, 0.0f, 0.0f, 0.0f},
    {MovementType::Unrestricted, 100.0f, 100.0f, 100.0f, 1e9f},
};

TEST(UiScrollView, PullingPastTheEndStretchesClampsOrFollowsByMovementType) {
  for (const auto& c : kOverscrollCases) {
    Carousel ui({720, 1280}, c.movement);
    const std::string what = "movement type " + std::to_string(int(c.movement));
    ui.input().touchDown({360, 640});
    ui.step();
    // Pulling right from x = 0 drags the content's start away from the left edge of the view,
    // where no content is left to show.
    ui.input().touchMove({460, 640});
    ui.step();
    EXPECT_GE(ui.content->anchoredPosition.x, c.duringMin) << what;
    EXPECT_LE(ui.content->anchoredPosition.x, c.duringMax) << what;
    ui.input().touchUp({460, 640});
    // Twice the 60 steps that the inertia test counts as one second, to give the elastic return
    // time to finish.
    ui.step(120);
    EXPECT_GE(ui.content->anchoredPosition.x, c.settledMin) << what;
    EXPECT_LE(ui.content->anchoredPosition.x, c.settledMax) << what;
  }
}

TEST(UiScrollView, NormalizedPositionsAreInCanvasUnitsOnEveryScreen) {
  // The second screen is 1.5 times the first in both directions. Positions counted in pixels would
  // give -600 for the halfway point there instead of -400.
  for (Vec2 screen : {Vec2(720, 1280), Vec2(1080, 1920)}) {
    Carousel ui(screen);
    EXPECT_FLOAT_EQ(ui.scroll->horizontalNormalizedPosition(), 0.0f);
    ui.scroll->setHorizontalNormalizedPosition(0.5f);
    EXPECT_NEAR(ui.content->anchoredPosition.x, -400.0f, 1e-3f);
    EXPECT_NEAR(ui.scroll->horizontalNormalizedPosition(), 0.5f, 1e-5f);
    ui.scroll->setHorizontalNormalizedPosition(1.0f);
    EXPECT_NEAR(ui.content->anchoredPosition.x, -800.0f, 1e-3f);
    // Content and view are both 400 high, so the vertical travel is zero and the position must
    // come out as 0 rather than as a division by zero.
    EXPECT_FLOAT_EQ(ui.scroll->verticalNormalizedPosition(), 0.0f) << "content no taller than the view";
  }
}

TEST(UiScrollView, ContentOutsideTheViewportTakesNoTouches) {
  Carousel ui;
  int clicks = 0;
  ui.button("FarCard", &ui.content->gameObject(), {0, 0}, {100, 100}, &clicks);  // x 710..810, right of the view
  EXPECT_EQ(ui.ui->hit({760, 640}), nullptr);
  // Half of the 800 units of travel shifts everything left by 400. No step follows, so hit() must
  // work from the current position.
  ui.scroll->setHorizontalNormalizedPosition(0.5f);  // the card moves to x 310..410
  ASSERT_NE(ui.ui->hit({360, 640}), nullptr);
  EXPECT_EQ(ui.ui->hit({360, 640})->name(), "FarCard");
}

// One component in JSON, put on an object named Bad below the canvas.
struct BadDataCase {
  const char* component;
  const char* expected;  // a fragment of the one error; "" when the data is fine
};

// A negative size is refused for a box with default anchors but accepted when the anchors stretch
// from 0 to 1, where sizeDelta is added to the parent's size: -40 makes the box 40 smaller.
const BadDataCase kBadData[] = {
    {R"({"type": "Image", "fillAmount": 1.5})", "Image: fillAmount 1.500000 is outside 0..1"},
    {R"({"type": "RectTransform", "sizeDelta": [-10, 20]})",
     "RectTransform: sizeDelta.x is -10: a size must not be negative"},
    {R"({"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-40, -40]})", ""},
    {R"({"type": "RectTransform", "anchorMin": [0.6, 0], "anchorMax": [0.4, 1]})",
     "anchorMin.x must not exceed anchorMax.x"},
    {R"({"type": "Slider", "value": 2})", "Slider: value 2.000000 is outside minValue..maxValue"},
    {R"({"type": "Slider", "minValue": 2, "maxValue": 1, "value": 1.5})", "minValue must not exceed maxValue"},
    {R"({"type": "Text", "alignment": "Middle"})", "Text.alignment: unknown value \"Middle\""},
    {R"({"type": "ScreenGroup", "alpha": 1.2})", "ScreenGroup: alpha must be within 0..1"},
    {R"({"type": "ScrollView", "content": "Canvas/Nope"})", "ScrollView.content: no object at path \"Canvas/Nope\""},
    {R"({"type": "Button", "onClick": [{"target": "Canvas", "method": "Launch"}]})", "no operation \"Launch\""},
};

TEST(UiData, BadWidgetDataFailsTheLoadWithOneErrorNamingTheObject) {
  const auto dir = platform::testing::Harness::tempPath("crowdrun_ui_bad_data");
  std::filesystem::create_directories(dir);
  for (const auto& c : kBadData) {
    const auto file = dir / "scene.json";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the loader opens the file. Each case overwrites the previous one.
    std::ofstream(file) << R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)"
                        << R"({"name": "Bad", "components": [)" << c.component << "]}]}]}";
    World world;
    Content content(dir);
    const std::string error = content.buildSceneFile(world, file);
    if (*c.expected == '\0') {
      EXPECT_EQ(error, "") << c.component;
      // A valid row does build its objects, so the checks for a failed load below must not run for
      // it.
      continue;
    }
    EXPECT_NE(error.find("Canvas/Bad"), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(world.objectCount(), 0u) << "nothing is built from a broken file";
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace platform::uitest
