/*
 * Steps worlds holding real components and checks what their render system gathers from them. The
 * squad fixture builds a road, ten runners and a follow camera in code; step() runs the world,
 * after which the tests read the draw list, the stats or the projection. The remaining tests load
 * small scene files, covering the errors that bad component fields produce and the separation
 * between the material libraries of different worlds.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/anim/Animator.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/gfx/Camera.h"
#include "platform/gfx/CameraFollow.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/gfx/RenderSystem.h"
#include "platform/gfx/SkinnedMeshRenderer.h"
#include "support/Harness.h"

namespace platform {
namespace {

// A squad of runners on a road, a follow camera and an effect, built in code.
class RenderSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    World& w = h.world;
    road = w.createObject("Road");
    road->setLocalScale({8, 1, 60});
    auto* roadMesh = road->addComponent<MeshRenderer>();
    roadMesh->mesh = "Road";
    roadMesh->material = "Road";
    squad = w.createObject("Squad");
    for (int i = 0; i < 10; ++i) {
      GameObject* runner = w.createObject("Runner", squad);
      runner->setLocalPosition({float(i % 5) * 0.6f - 1.2f, 0, float(i / 5) * 0.6f});
      auto* animator = runner->addComponent<Animator>();
      animator->controller = "Runner";
      auto* body = runner->addComponent<SkinnedMeshRenderer>();
      body->materials = {"RunnerBlue", "RunnerRed"};
      // Even runners are blue and odd ones red, which the skin test relies on when it looks at
      // entries 0 and 1.
      body->selectMaterial(i % 2);
      runners.push_back(runner);
    }
    camera = w.createObject("Main Camera");
    camera->addComponent<Camera>();
    auto* follow = camera->addComponent<CameraFollow>();
    follow->target = squad;
    // With no smoothing the camera is at its place after a single step, even when the squad has
    // jumped 40 units.
    follow->smoothing = 0.0f;
    system = w.addSystem<RenderSystem>(w);
  }

  testing::Harness h;
  GameObject* road = nullptr;
  GameObject* squad = nullptr;
  GameObject* camera = nullptr;
  std::vector<GameObject*> runners;
  RenderSystem* system = nullptr;
};

TEST_F(RenderSystemTest, DrawsEveryEnabledRendererAndForgetsHiddenOnes) {
  h.step();
  EXPECT_EQ(system->drawList().skinned.size(), 10u);
  // Road, ten shadows, the runners' one instanced draw, the sky.
  EXPECT_EQ(system->stats().drawCalls, 4);
  // Three ways of hiding a runner are tried at once, a disabled component, an inactive object and
  // a destroyed one, so ten become seven. Only the first is undone below, giving eight.
  runners[0]->getComponent<SkinnedMeshRenderer>()->setEnabled(false);
  runners[1]->setActive(false);
  h.world.destroy(runners[2]);
  h.step();
  EXPECT_EQ(system->drawList().skinned.size(), 7u);
  runners[0]->getComponent<SkinnedMeshRenderer>()->setEnabled(true);
  h.step();
  EXPECT_EQ(system->drawList().skinned.size(), 8u);
}

TEST_F(RenderSystemTest, RunnersWearTheirSkinsAndFollowTheirAnimator) {
  h.step();
  const auto& skinned = system->drawList().skinned;
  const int blue = system->materials().find("RunnerBlue"), red = system->materials().find("RunnerRed");
  EXPECT_EQ(skinned[0].material, blue);
  EXPECT_EQ(skinned[1].material, red);
  EXPECT_EQ(skinned[0].pose.to, Clip::Idle);
  for (GameObject* r : runners) r->getComponent<Animator>()->setInteger("State", 1);
  // One step is too short to finish the change from Idle to Run, so the weight is still below 1;
  // the 30 steps further down complete it.
  h.step();
  // Mid-blend both clips take part; once it has settled only Run does.
  EXPECT_EQ(system->drawList().skinned[0].pose.from, Clip::Idle);
  EXPECT_EQ(system->drawList().skinned[0].pose.to, Clip::Run);
  EXPECT_LT(system->drawList().skinned[0].pose.weight, 1.0f);
  h.step(30);
  EXPECT_EQ(system->drawList().skinned[0].pose.to, Clip::Run);
  EXPECT_FLOAT_EQ(system->drawList().skinned[0].pose.weight, 1.0f);
}

TEST_F(RenderSystemTest, CameraStaysBehindAndAboveTheSquadAndKeepsItInTheLowerMiddle) {
  for (float z : {0.0f, 40.0f}) {
    squad->setPosition({0.5f, 0, z});
    h.step();
    const Vec3 eye = camera->position();
    EXPECT_LT(eye.z, z);
    EXPECT_GT(eye.y, 5.0f);
    const auto onScreen = system->worldToScreen(squad->position());
    ASSERT_TRUE(onScreen.has_value());
    // The expected values fit a 720 by 1280 screen: 360 is its centre column, and as y grows
    // downwards, above 640 means the lower half.
    EXPECT_NEAR(onScreen->x, 360.0f, 60.0f);
    EXPECT_GT(onScreen->y, 640.0f);
    EXPECT_LT(onScreen->y, 1280.0f);
  }
}

TEST_F(RenderSystemTest, LiveParticlesBecomeOneInstancedDraw) {
  GameObject* burst = h.world.createObject("Burst");
  burst->setPosition({0, 1, 3});
  auto* effect = burst->addComponent<ParticleEffect>();
  // The burst equals the particle limit and the emission rate is zero, so exactly 25 are alive
  // after the step.
  effect->burstCount = 25;
  effect->maxParticles = 25;
  effect->emissionRate = 0.0f;
  effect->play();
  h.step();
  EXPECT_EQ(system->drawList().particles.size(), 25u);
  EXPECT_EQ(system->stats().drawCalls, 5);
}

TEST(RenderComponents, UnknownMeshesAndMaterialsAreLoadErrorsNamingTheField) {
  // Each pair is a component and a piece of the message it must cause. Humanoid is a known mesh,
  // but a skinned one, so MeshRenderer turns it down with a hint.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"type": "MeshRenderer", "mesh": "Teapot"})", "unknown mesh \"Teapot\""},
      {R"({"type": "MeshRenderer", "material": "Chrome"})", "unknown material \"Chrome\""},
      {R"({"type": "MeshRenderer", "mesh": "Humanoid"})", "skinned: use SkinnedMeshRenderer"},
      {R"({"type": "SkinnedMeshRenderer", "materials": ["RunnerBlue", "Plaid"]})",
       "materials: unknown material \"Plaid\""},
      {R"({"type": "Camera", "fieldOfView": 0})", "fieldOfView"},
  };
  for (const auto& [component, fragment] : cases) {
    testing::Harness h;
    const auto file = testing::Harness::tempPath("render_bad_scene.json");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is read back.
    std::ofstream(file) << R"({"objects": [{"name": "Thing", "components": [)" << component << "]}]}";
    const std::string error = h.content.buildSceneFile(h.world, file);
    EXPECT_NE(error.find(fragment), std::string::npos) << error;
    EXPECT_NE(error.find("Thing"), std::string::npos) << error;
    EXPECT_EQ(h.world.objectCount(), 0u);
  }
}

// Every world reads materials from its own render system, so worlds side by side (tests, the
// validator's scratch worlds) never see each other's.
TEST(RenderComponents, EachWorldLooksMaterialsUpInItsOwnLibrary) {
  testing::Harness first, second;
  first.world.system<RenderSystem>()->materials().add(
      {"Chrome", glm::vec4(0.8f), "", 1.0f, false, false, BlendMode::Opaque});
  const auto file = testing::Harness::tempPath("render_chrome_scene.json");
  std::ofstream(file)
      << R"({"objects": [{"name": "Kettle", "components": [{"type": "MeshRenderer", "material": "Chrome"}]}]})";
  // The same file loads in the first world and is refused by the second, which never got Chrome.
  EXPECT_EQ(first.content.buildSceneFile(first.world, file), "");
  EXPECT_NE(second.content.buildSceneFile(second.world, file).find("unknown material \"Chrome\""), std::string::npos);

  first.step();
  const RenderSystem& renders = *first.world.system<RenderSystem>();
  const auto& meshes = renders.drawList().meshes;
  ASSERT_FALSE(meshes.empty());
  EXPECT_EQ(meshes[0].material, renders.materials().find("Chrome"));
  // Draws hold material indices, which mean something only together with the library they came
  // from, so the list has to point at this world's own.
  EXPECT_EQ(renders.drawList().materials, &renders.materials());

  // A render system on another content folder reads that folder's materials.json.
  const auto root = testing::Harness::tempPath("render_materials_root");
  std::filesystem::create_directories(root);
  std::ofstream(root / "materials.json") << R"({"materials": [{"name": "Brass", "color": [0.9, 0.7, 0.2]}]})";
  World other;
  const RenderSystem* own = other.addSystem<RenderSystem>(other, nullptr, root);
  EXPECT_GE(own->materials().find("Brass"), 0);
  // find() returns a negative index for an unknown name. Road is missing here, so the folder's
  // file replaces the usual materials rather than adding to them.
  EXPECT_LT(own->materials().find("Road"), 0);
  EXPECT_LT(second.world.system<RenderSystem>()->materials().find("Brass"), 0);
  std::filesystem::remove_all(root);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace platform
