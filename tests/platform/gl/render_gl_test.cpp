/*
 * Draws frames through the real GL renderer and checks pixels read back from them. There are three
 * setups: hand-built draw lists, the Main scene run through the harness, and a panel laid over
 * world text at several screen sizes. In each, world points are projected to screen coordinates
 * and the pixels at or around them are judged by loose colour rules, so small shading differences
 * do not matter. The window owns the GL context, so the renderer must be gone before it is, and a
 * test is skipped when no window can be opened.
 */
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/string_cast.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

#include "platform/app/Window.h"
#include "platform/data/Reflect.h"
#include "platform/gfx/Camera.h"
#include "platform/gfx/CameraMath.h"
#include "platform/gfx/NullRenderer.h"
#include "platform/gfx/Png.h"
#include "platform/gfx/RenderSystem.h"
#include "platform/gl/GlRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text3D.h"
#include "support/Harness.h"

namespace platform {
namespace {

// Window, camera and UI share this size, so projected points can be used directly as pixel
// coordinates.
constexpr glm::ivec2 kFrame{360, 640};

// Renders offscreen (SDL's offscreen driver when there is no display); skipped only when no GL
// context can be made at all.
class GlRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto opened = Window::open({kFrame, "render test", false, true});
    error = opened.error();
    window_ = opened ? std::move(opened).value() : nullptr;
    // GoogleTest still calls TearDown after a skip in SetUp; resetting the empty pointers there
    // does nothing.
    if (!window_) GTEST_SKIP() << "no GL context: " << error;
    renderer_ = GlRenderer::create();
    ASSERT_NE(renderer_, nullptr);
    list_.materials = &materials_;
    list_.camera = makeCameraView({0, 7, -8}, {0, 0, 6}, 60.0f, kFrame, 0.3f, 200.0f);
    list_.ui.begin(glm::vec2(kFrame));
  }
  void TearDown() override {
    // Renderer first: it needs the window's context while it is being destroyed.
    renderer_.reset();
    window_.reset();
  }

  static int mesh(const char* name) { return MeshLibrary::shared().find(name); }
  int material(const char* name) const { return materials_.find(name); }
  // Scaling is applied before the translation, so p is the final position whatever the scale.
  static glm::mat4 at(glm::vec3 p, glm::vec3 scale = glm::vec3(1)) {
    return glm::scale(glm::translate(glm::mat4(1), p), scale);
  }
  Bitmap renderAndSave(const char* name) {
    renderer_->render(list_);
    Bitmap image = renderer_->readPixels();
    writePng(::testing::TempDir() + name, image);
    return image;
  }
  // A point that does not project fails the test but falls back to (0, 0), so the empty result is
  // never dereferenced.
  glm::ivec4 pixelAt(const Bitmap& image, glm::vec3 world) const {
    const auto p = worldToScreen(list_.camera, world);
    EXPECT_TRUE(p.has_value());
    return pixel(image, p.value_or(glm::vec2(0)));
  }
  static glm::ivec4 pixel(const Bitmap& image, glm::vec2 at) {
    // Coordinates are clamped to the image. A pixel takes four bytes and rows run top to bottom:
    // (30, 610) in a 360 wide image starts at byte (610 * 360 + 30) * 4 = 878520.
    const int x = std::clamp(int(at.x), 0, image.width - 1), y = std::clamp(int(at.y), 0, image.height - 1);
    const uint8_t* p = &image.rgba[size_t(y * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  std::unique_ptr<Window> window_;
  std::unique_ptr<GlRenderer> renderer_;
  MaterialLibrary materials_ = MaterialLibrary::fromContent(CROWDRUN_SOURCE_DIR "/content");
  DrawList list_;
};

// True when the channel leads both other colours by at least 40; alpha is ignored. For red, (200,
// 150, 150) passes and (200, 150, 170) does not, since 200 < 170 + 40.
bool dominant(glm::ivec4 c, int channel) {
  for (int i = 0; i < 3; ++i)
    if (i != channel && c[channel] < c[i] + 40) return false;
  return true;
}

TEST_F(GlRenderTest, ObjectsShowInTheirColoursWhereTheCameraProjectsThem) {
  list_.meshes.push_back({mesh("Plane"), material("GroundGrass"), at({0, 0, 30}, {200, 1, 200}), glm::vec4(1)});
  list_.meshes.push_back({mesh("Cube"), material("Enemy"), at({-2, 0.5f, 8}), glm::vec4(1)});
  list_.meshes.push_back({mesh("Cube"), material("RunnerBlue"), at({2, 0.5f, 8}), glm::vec4(1)});
  list_.ui.rect({10, 590, 40, 40}, {1, 0.8f, 0, 1}, 8);
  const Bitmap image = renderAndSave("render_objects.png");
  ASSERT_EQ(image.width, kFrame.x);
  ASSERT_EQ(image.height, kFrame.y);
  // +x is to the right of the screen: the blue cube at x = 2 shows right of the red one.
  EXPECT_GT(worldToScreen(list_.camera, {2, 0.5f, 8})->x, worldToScreen(list_.camera, {-2, 0.5f, 8})->x);
  EXPECT_TRUE(dominant(pixelAt(image, {-2, 0.5f, 8}), 0)) << glm::to_string(pixelAt(image, {-2, 0.5f, 8}));
  EXPECT_TRUE(dominant(pixelAt(image, {2, 0.5f, 8}), 2));
  EXPECT_TRUE(dominant(pixelAt(image, {0, 0, 20}), 1));  // grass
  const glm::ivec4 sky = pixel(image, {180, 2});
  EXPECT_GT(sky.b, sky.r + 40);
  // The centre of the 40 by 40 badge whose corner is at (10, 590); with colour (1, 0.8, 0) red is
  // high and blue close to none.
  const glm::ivec4 badge = pixel(image, {30, 610});
  EXPECT_GT(badge.r, 200);
  EXPECT_LT(badge.b, 60);
}

TEST_F(GlRenderTest, SkinnedRunnersAndLabelsDrawInOnePassEach) {
  list_.meshes.push_back({mesh("Road"), material("Road"), at({0, 0, -10}, {8, 1, 80}), glm::vec4(1)});
  const char* skins[] = {"RunnerBlue", "RunnerRed", "RunnerGreen", "RunnerYellow", "RunnerPurple"};
  for (int i = 0; i < 5; ++i) {
    list_.skinned.push_back({mesh("Humanoid"),
                             material(skins[i]),
                             at({float(i) * 1.2f - 2.4f, 0, 4}, glm::vec3(1.5f)),
                             glm::vec4(1),
                             {Clip::Idle, 0, Clip::Run, float(i) * 0.2f, 1}});
  }
  list_.texts.push_back({"+25", at({0, 3, 8}), 1.6f, glm::vec4(1), glm::vec4(0, 0, 0, 1), TextAlign::Center});
  const Bitmap image = renderAndSave("render_runners.png");
  EXPECT_EQ(renderer_->stats().drawCalls, 4);  // sky, road, runners, label
  // The chest is 0.63 up an unscaled figure; the runners are scaled by 1.5, so the probe sits at
  // about 0.945.
  const glm::vec3 chest{0.0f, 0.63f * 1.5f, 4.0f};
  for (int i = 0; i < 5; ++i) {
    const glm::ivec4 c = pixelAt(image, chest + glm::vec3(float(i) * 1.2f - 2.4f, 0, 0));
    // The spread between the strongest and weakest channel is used instead of dominant(), because
    // a yellow skin has two strong channels.
    EXPECT_GT(std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}), 60) << skins[i] << " " << glm::to_string(c);
  }
  // The label's glyphs are white with a dark outline: both show around its centre line.
  const glm::vec2 centre = *worldToScreen(list_.camera, {0, 3, 8});
  int white = 0, dark = 0;
  for (int dx = -40; dx <= 40; ++dx) {
    const glm::ivec4 c = pixel(image, centre + glm::vec2(dx, 0));
    white += c.r > 230 && c.g > 230 && c.b > 230;
    dark += c.r < 60 && c.g < 60 && c.b < 60;
  }
  EXPECT_GT(white, 5);
  EXPECT_GT(dark, 3);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// The game scene in the run, rendered offscreen at the portrait size.
class MainSceneShot : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto scenes = h.content.sceneNames();
    if (std::find(scenes.begin(), scenes.end(), "Main") == scenes.end()) GTEST_SKIP() << "no Main scene in content";
    std::string error;
    auto opened = Window::open({{720, 1280}, "main shot", false, true});
    error = opened.error();
    window = opened ? std::move(opened).value() : nullptr;
    if (!window) GTEST_SKIP() << "no GL context: " << error;
    auto renderer = GlRenderer::create();
    ASSERT_NE(renderer, nullptr);
    gl = renderer.get();
    system = h.world.addSystem<RenderSystem>(h.world, std::move(renderer));
  }
  void TearDown() override {
    // The window is declared after the harness and so is destroyed before it. Swapping in a
    // NullRenderer releases the GL renderer while its context still exists; system is null when
    // SetUp skipped.
    if (system) system->setBackend(std::make_unique<NullRenderer>());
  }

  // Calls a bound operation on the first component of a registered type, as a button would.
  void call(const std::string& type, const std::string& method) {
    Component* target = nullptr;
    h.world.forEachObject([&](GameObject& o) {
      for (const auto& c : o.components()) {
        const ComponentType* t = Registry::instance().typeOf(*c);
        // The visitor does not stop the walk after a match, so the check on target keeps the first
        // one found.
        if (!target && t && t->name == type) target = c.get();
      }
    });
    // A failed ASSERT here leaves only call(), not the test that called it.
    ASSERT_NE(target, nullptr) << type;
    const MethodInfo* m = Registry::instance().typeOf(*target)->method(method);
    ASSERT_NE(m, nullptr) << method;
    m->call(*target, nullptr);
  }

  // Pixels within `radius` of a point that pass `test`.
  template <class Test>
  static int countAround(const Bitmap& image, glm::vec2 at, int radius, Test test) {
    // Looks at a square of (2 * radius + 1) pixels a side, 49 by 49 for radius 24, skipping what
    // lies off the image. test gets the brightest and the darkest colour channel of a pixel.
    int count = 0;
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx) {
        const int x = int(at.x) + dx, y = int(at.y) + dy;
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
        const uint8_t* p = &image.rgba[size_t(y * image.width + x) * 4];
        count += test(std::max({p[0], p[1], p[2]}), std::min({p[0], p[1], p[2]}));
      }
    return count;
  }
  // Runner skins are strong colours; the road and the sky are pale.
  static int saturatedAround(const Bitmap& image, glm::vec2 at, int radius) {
    return countAround(image, at, radius, [](int hi, int lo) { return hi - lo > 90; });
  }
  // The counter's glyphs are white, brighter than anything around the squad.
  static int whiteAround(const Bitmap& image, glm::vec2 at, int radius) {
    return countAround(image, at, radius, [](int, int lo) { return lo > 235; });
  }

  testing::Harness h;
  std::unique_ptr<Window> window;
  GlRenderer* gl = nullptr;
  RenderSystem* system = nullptr;
};

TEST_F(MainSceneShot, SquadAndCounterShowWhereTheCameraPutsThem) {
  h.load("Main");
  h.step(5);
  call("UIManager", "SetGame");
  h.step(60);
  const Bitmap image = gl->readPixels();
  writePng(::testing::TempDir() + "render_main.png", image);

  // Not blank: the frame holds many distinct colours.
  std::set<uint32_t> colours;
  // Samples every 97th pixel, about 9,500 of them at 720 by 1280. As 97 does not divide the width,
  // the samples wander over the columns.
  for (size_t i = 0; i < image.rgba.size(); i += 4 * 97)
    colours.insert(uint32_t(image.rgba[i]) << 16 | uint32_t(image.rgba[i + 1]) << 8 | image.rgba[i + 2]);
  EXPECT_GT(colours.size(), 200u);

  GameObject* squad = h.find("Runners Parent");
  ASSERT_NE(squad, nullptr);
  const auto squadOnScreen = system->worldToScreen(squad->position() + Vec3(0, 0.5f, 0));
  ASSERT_TRUE(squadOnScreen.has_value());
  EXPECT_GT(saturatedAround(image, *squadOnScreen, 24), 60);

  const Text3D* counter = nullptr;
  // Climbs from the squad through its parents until a subtree contains a Text3D, so the counter
  // may hang beside the squad rather than under it.
  for (GameObject* o = squad; o && !counter; o = o->parent()) counter = o->getComponentInChildren<Text3D>();
  ASSERT_NE(counter, nullptr);
  const auto counterOnScreen = system->worldToScreen(counter->gameObject().position());
  ASSERT_TRUE(counterOnScreen.has_value());
  EXPECT_GT(counterOnScreen->y, 0.0f);
  EXPECT_LT(counterOnScreen->y, squadOnScreen->y);  // above the squad
  EXPECT_GT(whiteAround(image, *counterOnScreen, 12), 2);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// World text (counters, gate labels, floating amounts) is drawn with the world: a screen panel
// over it hides it, at every phone and tablet size.
class WorldTextUnderUi : public ::testing::TestWithParam<glm::ivec2> {};

TEST_P(WorldTextUnderUi, APanelHidesTheTextBehindIt) {
  const glm::ivec2 size = GetParam();
  std::string error;
  // Made before the harness so the renderer goes while its context still exists.
  auto opened = Window::open({size, "text under ui", false, true});
  error = opened.error();
  auto window = opened ? std::move(opened).value() : nullptr;
  testing::Harness h;
  if (!window) GTEST_SKIP() << "no GL context: " << error;
  auto renderer = GlRenderer::create();
  ASSERT_NE(renderer, nullptr);
  GlRenderer* gl = renderer.get();
  auto* system = h.world.addSystem<RenderSystem>(h.world, std::move(renderer));
  // The render system and the input side get the same size as the window, so projected points and
  // UI layout match the pixels read back.
  system->setViewport(size);
  h.world.input().injected().setScreenSize(glm::vec2(size));

  GameObject* camera = h.world.createObject("Camera");
  camera->addComponent<Camera>();
  camera->setPosition({0, 7, -8});
  // From (0, 7, -8) the direction (0, -7, 14) leads exactly to (0, 0, 6), where the label stands,
  // so the text is in the middle of the view.
  camera->setRotation(glm::quatLookAtLH(glm::normalize(Vec3(0, -7, 14)), Vec3(0, 1, 0)));
  GameObject* label = h.world.createObject("Label");
  label->setPosition({0, 0, 6});
  auto* text = label->addComponent<Text3D>();
  text->text = "888";
  text->fontSize = 200.0f;
  text->bold = true;
  text->billboard = true;
  GameObject* canvas = h.world.createObject("Canvas");
  auto* root = canvas->addComponent<Canvas>();
  root->expand = true;
  canvas->addComponent<RectTransform>()->stretchToParent();
  GameObject* panel = h.world.createObject("Panel", canvas);
  panel->addComponent<RectTransform>()->stretchToParent();
  // Opaque, with a darkest channel of only 0.1, so the panel itself does not count as white below.
  panel->addComponent<Image>()->color = {0.1f, 0.2f, 0.8f, 1.0f};

  auto whiteNearText = [&] {
    const auto at = system->worldToScreen(label->position());
    EXPECT_TRUE(at.has_value());
    const Bitmap image = gl->readPixels();
    int white = 0;
    for (int dy = -20; dy <= 20; ++dy)
      for (int dx = -60; dx <= 60; ++dx) {
        const int x = int(at->x) + dx, y = int(at->y) + dy;
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
        const uint8_t* p = &image.rgba[size_t(y * image.width + x) * 4];
        white += std::min({p[0], p[1], p[2]}) > 235;
      }
    return white;
  };
  // The run without the panel is the control: it proves the text is bright enough to find, so the
  // later zero means hidden and not missing.
  panel->setActive(false);
  h.step(2);
  EXPECT_GT(whiteNearText(), 20) << "the text shows without the panel";
  panel->setActive(true);
  h.step(2);
  EXPECT_EQ(whiteNearText(), 0) << "and is hidden under it";
}

INSTANTIATE_TEST_SUITE_P(Sizes, WorldTextUnderUi,
                         ::testing::Values(glm::ivec2(720, 1280), glm::ivec2(1080, 1920), glm::ivec2(1080, 2400),
                                           glm::ivec2(1170, 2532), glm::ivec2(1536, 2048)),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in such names,
                           // so the sizes are joined with an x.
                           return std::to_string(info.param.x) + "x" + std::to_string(info.param.y);
                         });

}  // namespace
}  // namespace platform
