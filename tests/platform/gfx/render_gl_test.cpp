/*
 * Renders one crowded frame through the GL renderer and reads it back. The fixture opens a window
 * to get a GL context, then builds the renderer on top of it. The test fills a draw list with
 * scaled meshes, posed figures, labels, particles and a screen overlay, hands it over in a single
 * render call, and checks the size of the image and the number of draws. The picture is written
 * out to be looked at; its colours are not compared.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/app/Window.h"
#include "platform/core/Log.h"
#include "platform/gfx/CameraMath.h"
#include "platform/gfx/GlRenderer.h"
#include "platform/gfx/Png.h"

namespace platform {
namespace {

class GlRenderTest : public ::testing::Test {
 protected:
  // A skip here means the test body does not run, but gtest still calls TearDown, so both pointers
  // may be null there.
  void SetUp() override {
    std::string error;
    window_ = Window::open({{360, 640}, "render test", false, true}, error);
    if (!window_) GTEST_SKIP() << "no GL context: " << error;
    renderer_ = GlRenderer::create();
    ASSERT_NE(renderer_, nullptr);
  }
  // The renderer goes first because its GL objects belong to the window's context.
  void TearDown() override {
    renderer_.reset();
    window_.reset();
  }

  int mesh(const char* name) { return MeshLibrary::shared().find(name); }
  // A negative id means the name is unknown. The expectation reports the name and lets the test
  // carry on, so one run can list several missing materials.
  int material(const char* name) {
    const int id = MaterialLibrary::shared().find(name);
    EXPECT_GE(id, 0) << name;
    return id;
  }

  std::unique_ptr<Window> window_;
  std::unique_ptr<GlRenderer> renderer_;
};

glm::u8vec4 pixel(const Image& image, glm::vec2 at) {
  const int x = std::clamp(int(at.x), 0, image.width - 1), y = std::clamp(int(at.y), 0, image.height - 1);
  const uint8_t* p = &image.rgba[size_t(y * image.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST_F(GlRenderTest, SceneDrawsSkyRoadRunnersAndLabels) {
  DrawList list;
  list.camera = makeCameraView({0, 7, -8}, {0, 0, 6}, 60.0f, {360, 640}, 0.3f, 200.0f);
  list.meshes.push_back({mesh("Road"), material("Road"), glm::scale(glm::translate(glm::mat4(1), {0, 0, -10}), {8, 1, 80}), glm::vec4(1)});
  list.meshes.push_back({mesh("Plane"), material("GroundGrass"), glm::scale(glm::translate(glm::mat4(1), {0, -0.3f, 30}), {200, 1, 200}), glm::vec4(1)});
  for (float x : {-2.0f, 2.0f}) {
    const glm::mat4 gate = glm::scale(glm::translate(glm::mat4(1), {x, 0, 10}), {3.6f, 3.0f, 1});
    list.meshes.push_back({mesh("GatePanel"), material(x < 0 ? "GateAdd" : "GateMultiply"), gate, glm::vec4(1)});
  }
  list.meshes.push_back({mesh("SawDisc"), material("Saw"), glm::scale(glm::translate(glm::mat4(1), {1.5f, 0.6f, 18}), glm::vec3(1.4f)), glm::vec4(1)});
  const char* skins[] = {"RunnerBlue", "RunnerRed", "RunnerGreen", "RunnerYellow", "RunnerPurple"};
  // Three rows of five: i = 7 lands in column 2 of row 1, at x = 0 and z = 0.6. The first ten
  // figures run and the last five use the Win clip, each 0.13 further into its clip than the one
  // before.
  for (int i = 0; i < 15; ++i) {
    const glm::vec3 at{float(i % 5) * 0.6f - 1.2f, 0, float(i / 5) * 0.6f};
    SkinnedDraw d{mesh("Humanoid"), material(skins[i % 5]), glm::translate(glm::mat4(1), at), glm::vec4(1), {}};
    d.pose = {Clip::Idle, 0, i < 10 ? Clip::Run : Clip::Win, float(i) * 0.13f, 1.0f};
    list.skinned.push_back(d);
  }
  // The same figure goes through both paths at twice the size: as a plain mesh on the left, and as
  // a skinned draw with a default pose on the right.
  list.meshes.push_back({mesh("Humanoid"), material("RunnerRed"), glm::scale(glm::translate(glm::mat4(1), {-2.5f, 0, 4}), glm::vec3(2)), glm::vec4(1)});
  { SkinnedDraw big{mesh("Humanoid"), material("RunnerGreen"), glm::scale(glm::translate(glm::mat4(1), {2.5f, 0, 4}), glm::vec3(2)), glm::vec4(1), {}}; list.skinned.push_back(big); }
  const glm::mat4 label = glm::translate(glm::mat4(1), {-2, 3.8f, 10});
  list.texts.push_back({"+25", label, 1.4f, glm::vec4(1), glm::vec4(0, 0, 0, 0.8f), TextAlign::Center});
  list.texts.push_back({"x3", glm::translate(glm::mat4(1), {2, 3.8f, 10}), 1.4f, glm::vec4(1), glm::vec4(0, 0, 0, 0.8f), TextAlign::Center});
  // Eight columns by five rows: i = 13 sits at x = 0.5, y = 2.8.
  for (int i = 0; i < 40; ++i)
    list.particles.push_back({{float(i % 8) * 0.5f - 2, 2.5f + float(i / 8) * 0.3f, 3}, 0.2f,
                              glm::vec4(1, float(i % 3) * 0.4f, 0.3f, 1), float(i), SpriteShape(i % 2)});
  list.ui.begin({360, 640});
  list.ui.rect({20, 20, 320, 24}, {1, 1, 1, 0.8f}, 12);
  list.ui.rect({22, 22, 200, 20}, {0.2f, 0.8f, 0.3f, 1}, 10);
  list.ui.text("LEVEL 3", {0, 50, 360, 40}, 32, glm::vec4(1), TextAlign::Center, VerticalAlign::Middle, FontAtlas::shared());
  list.ui.ellipse({300, 560, 48, 48}, {1, 0.8f, 0.1f, 1});

  renderer_->render(list);
  const Image image = renderer_->readPixels();
  ASSERT_EQ(image.width, 360);
  ASSERT_EQ(image.height, 640);
  writePng(testing::TempDir() + "render_scene.png", image);
  // Only a lower bound, so batching may change without breaking this test.
  EXPECT_GT(renderer_->stats().drawCalls, 3);
}

}  // namespace
}  // namespace platform
