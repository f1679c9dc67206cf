/*
 * Tests the crowd drawn by one instanced call, the spawner that merges meshes, small ambient
 * effects, the merging of skinned runners, and palette lookup. Most tests build their objects in a
 * headless harness or load a scene, step some frames, and then compare component state, mesh data
 * or render statistics with numbers derived from the input. The crowd's positions come from the
 * process-wide random source, so tests that predict them seed it first and replay the same draws
 * in the same order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/data/Content.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/gfx/MeshLibrary.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/gfx/RenderSystem.h"
#include "platform/gfx/SkinnedMeshRenderer.h"
#include "platform/ui/ImmediateGuiSystem.h"
#include "render/ChangeColorBG.h"
#include "render/CharacterCombieNew.h"
#include "render/ColorPalette.h"
#include "render/MeshCombine.h"
#include "render/MeshCombiningAreaSpawner.h"
#include "render/PlusOneParticleSystem.h"
#include "render/Sky.h"
#include "run/ConstanceGame.h"
#include "support/Harness.h"

namespace game {
namespace {
using platform::GameObject;
using platform::Vec3;

// Loads the Crowd scene and steps one frame, so that the statistics already describe a drawn frame
// when a test begins.
class CrowdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.load("Crowd");
    crowd = h.component<MeshCombine>("Crowd");
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use crowd without
    // checking it.
    ASSERT_NE(crowd, nullptr);
    h.step();
  }
  const platform::RenderStats& stats() { return h.world.system<platform::RenderSystem>()->stats(); }

  platform::testing::Harness h;
  MeshCombine* crowd = nullptr;
};

TEST_F(CrowdTest, BuildsSixteenBytesACopyAndTwentyBytesOfArguments) {
  // A copy takes four 4-byte floats, so 100000 copies need 1600000 bytes. The arguments are five
  // 4-byte numbers.
  EXPECT_EQ(crowd->PositionBufferBytes(), 100000 * 16);
  EXPECT_EQ(crowd->ArgsBufferBytes(), 20);
  const platform::MeshData& mesh =
      platform::MeshLibrary::shared().get(platform::MeshLibrary::shared().find("Humanoid"));
  // The order is fixed: index count of one copy, number of copies, then three offsets that stay
  // zero here.
  EXPECT_EQ(crowd->Args(), (std::vector<int64_t>{int64_t(mesh.indices.size()), 100000, 0, 0, 0}));
  EXPECT_EQ(crowd->cachedInstanceCount, 100000);
  // One draw call carries every copy.
  EXPECT_EQ(stats().instances, 100000 + 1);  // the copies and the ground
}

TEST_F(CrowdTest, PositionsFollowAngleDistanceAndAnUnusedThirdDraw) {
  // fillPositions takes its numbers from this shared source, so seeding it again below replays the
  // sequence that the build consumed.
  platform::Random::seed(77);
  std::vector<float> built(4 * 3);
  MeshCombine::fillPositions(built, 3);
  platform::Random::seed(77);
  for (int i = 0; i < 3; ++i) {
    const float angle = platform::Random::range(0.0f, 6.2831855f);
    const float distance = platform::Random::range(20.0f, 100.0f);
    // The result goes unused but the draw must stay. Without it the second copy would take the
    // first one's third number as its angle, and every later copy would be shifted too.
    platform::Random::range(-2.0f, 2.0f);
    EXPECT_EQ(built[size_t(i) * 4 + 0], 0.0f);
    EXPECT_EQ(built[size_t(i) * 4 + 1], 0.0f);
    // Only z varies, although an angle and a distance are drawn: the copies form a line along z
    // and not a ring. With distances of 20 to 100, z stays within -100..100.
    EXPECT_FLOAT_EQ(built[size_t(i) * 4 + 2], distance * std::cos(angle));
    EXPECT_EQ(built[size_t(i) * 4 + 3], 1.0f);
  }
  // 4000 floats are the first 1000 copies. The bound also holds for the x, y and w entries, which
  // are 0 and 1, so no stride is needed.
  for (float z : std::span(crowd->positionBuffer()->elements<float>()).subspan(0, 4000)) EXPECT_LE(std::abs(z), 100.0f);
}

// Built in parts on several threads, the copies are still the serial sequence's: every copy
// equals one drawn after the other, the source goes on from the same place, and a few copies of
// a seed keep the values they had when the copies were drawn one at a time.
TEST(CrowdPositions, EqualTheSerialSequenceExactlyWhenBuiltInParts) {
  constexpr size_t kCount = 200000;
  platform::Random::seed(77);
  std::vector<float> built(4 * kCount);
  MeshCombine::fillPositions(built, kCount);
  // Taken straight after the build to show how far the source moved. The serial loop below makes
  // three draws a copy, 600000 in all, and must arrive at the same next value.
  const float nextAfterBuild = platform::Random::value();
  platform::Random::seed(77);
  // Counted instead of checked one by one, so a broken build reports a single number and not up to
  // 200000 failures.
  size_t differing = 0;
  for (size_t i = 0; i < kCount; ++i) {
    const float angle = platform::Random::range(0.0f, 6.2831855f);
    const float distance = platform::Random::range(20.0f, 100.0f);
    platform::Random::range(-2.0f, 2.0f);
    const float* p = &built[i * 4];
    // The whole condition is added as 0 or 1. It compares without tolerance because building in
    // parts must not change even the last bit.
    differing += p[0] != 0.0f || p[1] != 0.0f || p[2] != distance * std::cos(angle) || p[3] != 1.0f;
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_EQ(platform::Random::value(), nextAfterBuild);
  // Hexadecimal floats name the exact bits; the first is about 18.11. The chosen copies are the
  // first three, the two on either side of 65536, and the last. They catch a change to the
  // generator or the formula, which the replay above would follow without noticing.
  const std::pair<size_t, float> pinned[] = {{0, 0x1.21d1d8p+4f},     {1, 0x1.7410aep+6f},
                                             {2, -0x1.e8e7eep+5f},    {65535, -0x1.9d4c8p+3f},
                                             {65536, 0x1.5735f6p+5f}, {199999, -0x1.bf74bap+1f}};
  for (const auto& [copy, z] : pinned) EXPECT_EQ(built[copy * 4 + 2], z) << "copy " << copy;
  EXPECT_EQ(nextAfterBuild, 0x1.921328p-2f);
}

TEST_F(CrowdTest, RebuildsOnlyWhenCountOrSubMeshChangesAndClampsTheSubMesh) {
  // The id stands for one particular buffer, so an equal id after some frames means that nothing
  // was rebuilt.
  const uint64_t first = crowd->positionBuffer()->id();
  h.step(3);
  EXPECT_EQ(crowd->positionBuffer()->id(), first);
  crowd->subMeshIndex = 7;  // the humanoid has one sub-mesh
  h.step();
  // The clamped index is written back to the public field, so 7 is gone after one frame. The
  // cached index then matches it, and the next frame sees no change.
  EXPECT_EQ(crowd->subMeshIndex, 0);
  EXPECT_EQ(crowd->cachedSubMeshIndex, 0);
  crowd->instanceCount = 250;
  h.step();
  EXPECT_NE(crowd->positionBuffer()->id(), first);
  EXPECT_EQ(crowd->PositionBufferCount(), 250);
  EXPECT_EQ(crowd->Args()[1], 250);
}

TEST_F(CrowdTest, WithoutAMeshTheArgumentsAreZeroAndNothingIsDrawn) {
  // Copied into an int before the change, since later frames update the statistics.
  const int before = stats().drawCalls;
  crowd->instanceMesh.clear();
  // The count changes along with the mesh because a change of count is what makes the component
  // build its buffers again.
  crowd->instanceCount = 10;
  h.step(2);
  EXPECT_EQ(crowd->Args(), (std::vector<int64_t>{0, 0, 0, 0, 0}));
  // The whole crowd was one draw call, so exactly one disappears and the ground remains.
  EXPECT_EQ(stats().drawCalls, before - 1);
}

TEST_F(CrowdTest, TheAxisMovesTheCountInLargeStepsWithinItsRange) {
  struct Case {
    int start;
    float axis;
    int frames;
    int expected;
  };
  // Both limits are reached well inside the range of the buffer count: 10000 more copies hit the
  // upper limit of 5000000, and 29999 fewer hit the lower limit of 1. Going down takes about 1000
  // copies a frame over 30 frames.
  for (const Case& c : {Case{4990000, 1.0f, 30, 5000000}, Case{30000, -1.0f, 30, 1}}) {
    crowd->instanceCount = c.start;
    for (int i = 0; i < c.frames; ++i) {
      h.world.input().injected().setHorizontal(c.axis);
      h.step();
    }
    EXPECT_EQ(crowd->instanceCount, c.expected) << c.start;
    // Both cases share one world, so the axis is released and given time to settle before the next
    // case sets its own start and direction.
    h.world.input().injected().setHorizontal(0.0f);
    h.step(60);
  }
}

TEST_F(CrowdTest, DisablingReleasesBothBuffersAndEnablingBuildsThemBeforeTheNextDraw) {
  crowd->setEnabled(false);
  // No step has run, so the buffers are released by the disabling itself. The statistics need a
  // frame before they show it.
  EXPECT_EQ(crowd->PositionBufferBytes(), 0);
  EXPECT_EQ(crowd->ArgsBufferBytes(), 0);
  h.step();
  // The one instance left is the ground.
  EXPECT_EQ(stats().instances, 1);
  crowd->setEnabled(true);
  // Enabling builds the buffers at once as well, so the next frame never draws with missing
  // arguments.
  EXPECT_EQ(crowd->ArgsBufferBytes(), 20);
  h.step();
  EXPECT_EQ(stats().instances, 100000 + 1);
}

// Draws nothing. It remembers the last label and the last slider it was given, and plays the part
// of the player's hand through moveTo.
class RecordingGui final : public platform::ImmediateGui {
 public:
  void label(const platform::GuiRect& r, std::string_view text) override {
    labelRect = r;
    // Copied because a string_view only borrows its text, and the caller's string may be gone when
    // the test looks at it.
    labelText = std::string(text);
  }
  bool horizontalSlider(const platform::GuiRect& r, float& value, float min, float max) override {
    sliderRect = r;
    // Taken before the value can change, so it holds what the component passed in.
    shown = value;
    range = {min, max};
    // An empty moveTo leaves the value alone and returns false, which tells the caller that nobody
    // touched the slider.
    if (moveTo) value = *moveTo;
    return moveTo.has_value();
  }
  platform::GuiRect labelRect, sliderRect;
  std::string labelText;
  float shown = 0;
  platform::Vec2 range{0};
  std::optional<float> moveTo;
};

TEST_F(CrowdTest, TheSliderSetsTheCountOnlyWhenThePlayerMovesIt) {
  RecordingGui gui;
  platform::ImmediateGuiSystem::of(h.world).pass(gui);
  EXPECT_EQ(gui.labelText, "Instance Count: 100000");
  EXPECT_EQ(gui.labelRect.x, 265);
  EXPECT_EQ(gui.labelRect.y, 25);
  EXPECT_EQ(gui.sliderRect.x, 25);
  EXPECT_EQ(gui.sliderRect.width, 200);
  EXPECT_EQ(gui.range, platform::Vec2(1, 1000));
  // The slider ends at 1000 while the count is 100000. Merely showing it must not pull the count
  // into the slider's range.
  EXPECT_EQ(crowd->instanceCount, 100000);
  gui.moveTo = 512.7f;
  platform::ImmediateGuiSystem::of(h.world).pass(gui);
  // The fraction is dropped and not rounded: 512.7 becomes 512.
  EXPECT_EQ(crowd->instanceCount, 512);
}

// --- area spawner -------------------------------------------------------------------------

class SpawnerTest : public ::testing::Test {
 protected:
  // Makes a cube at a position relative to its parent, or at a root position when parent is null.
  GameObject* box(const std::string& name, GameObject* parent, Vec3 position, const char* material) {
    GameObject* o = h.world.createObject(name, parent);
    o->setLocalPosition(position);
    auto* r = o->addComponent<platform::MeshRenderer>();
    r->mesh = "Cube";
    r->material = material;
    return o;
  }
  platform::testing::Harness h;
};

TEST_F(SpawnerTest, CombineMeshesMergesTheChildrenIntoTheObjectAndHidesThem) {
  GameObject* area = h.world.createObject("Area");
  // An offset and a quarter turn make sure the merge converts into the area's own space; with an
  // area at the origin, wrong vertices could still look right.
  area->setPosition({10, 0, 5});
  area->setRotation(platform::quatFromEulerDegrees({0, 90, 0}));
  GameObject* a = box("A", area, {1, 0, 0}, "TreeLeaves");
  // A child of A and not of the area, so the merge has to reach grandchildren and chain both
  // offsets. In the area's space B sits at (1, 2, 0).
  GameObject* b = box("B", a, {0, 2, 0}, "TreeTrunk");
  auto* spawner = area->addComponent<MeshCombiningAreaSpawner>();
  // Read before combining, as the reference for where the merged cube must still appear.
  const Vec3 worldB = b->position();
  spawner->CombineMeshes(area);

  EXPECT_FALSE(a->activeInHierarchy());
  EXPECT_FALSE(b->activeInHierarchy());
  EXPECT_TRUE(area->activeSelf());
  EXPECT_EQ(area->position(), Vec3(10, 0, 5));
  auto* own = area->getComponent<platform::MeshRenderer>();
  ASSERT_NE(own, nullptr);
  const platform::MeshData& merged = platform::MeshLibrary::shared().get(own->meshId());
  const platform::MeshData& cube = platform::MeshLibrary::shared().get(platform::MeshLibrary::shared().find("Cube"));
  // The two cubes have different materials but end up in a single sub-mesh, so one draw shows
  // both.
  EXPECT_EQ(merged.vertices.size(), 2 * cube.vertices.size());
  EXPECT_EQ(merged.subMeshCount(), 1);
  // B's cube drawn through the area's placement lands where B stood.
  const Vec3 centreOfB = (merged.vertices[cube.vertices.size()].position + merged.vertices.back().position) * 0.5f;
  (void)centreOfB;
  // Starts with the bounds inside out so that the first vertex sets both. B was merged second, so
  // its vertices begin one cube's worth into the list.
  Vec3 lo(1e9f), hi(-1e9f);
  for (size_t i = cube.vertices.size(); i < merged.vertices.size(); ++i) {
    lo = glm::min(lo, merged.vertices[i].position);
    hi = glm::max(hi, merged.vertices[i].position);
  }
  // The middle of B's bounds is its centre in the area's space; the area's matrix takes it back to
  // the world.
  const Vec3 drawn = Vec3(area->localToWorld() * platform::Vec4((lo + hi) * 0.5f, 1.0f));
  EXPECT_NEAR(glm::distance(drawn, worldB), 0.0f, 1e-4f);
  // Each part keeps its material's colour in the vertices.
  const platform::MaterialLibrary& materials = h.world.system<platform::RenderSystem>()->materials();
  const platform::Vec4 trunk = materials.get(materials.find("TreeTrunk")).color;
  // The material's colour is multiplied into the colour that the vertex already had. Red stands
  // for the other channels here.
  EXPECT_NEAR(merged.vertices.back().color.r, trunk.r * cube.vertices.back().color.r, 1e-5f);
  EXPECT_EQ(merged.vertices.back().color.a, 0.0f);
}

TEST_F(SpawnerTest, CombiningAnObjectWithoutChildrenLeavesAnEmptyVisibleMesh) {
  GameObject* lone = box("Lone", nullptr, {0, 0, 0}, "Decor");
  auto* spawner = lone->addComponent<MeshCombiningAreaSpawner>();
  // The object's own cube is not part of the merge. With no children the result has no vertices
  // and replaces that cube, and the object stays active.
  spawner->CombineMeshes(lone);
  auto* own = lone->getComponent<platform::MeshRenderer>();
  EXPECT_TRUE(lone->activeInHierarchy());
  EXPECT_TRUE(platform::MeshLibrary::shared().get(own->meshId()).vertices.empty());
}

TEST_F(SpawnerTest, SpreadColorAndCombineSpawnsTheCopiesAtOnePlaceThenCombines) {
  GameObject* area = h.world.createObject("Area");
  GameObject* prepared = h.world.createObject("Prepared");
  box("Rock", prepared, {0, 0, 0}, "Decor");
  auto* spawner = area->addComponent<MeshCombiningAreaSpawner>();
  // Names the object to copy; the spawner makes numItemsToSpawn copies of it under the given
  // parent.
  spawner->itemToSpread.name = "GroupRunner";
  spawner->numItemsToSpawn = 4;
  spawner->meshColorObjects = {prepared};
  spawner->SpreadColorAndCombine({3, 0, 7}, area);
  ASSERT_EQ(spawner->gameObjectsToCombine.size(), 4u);
  for (const auto& copy : spawner->gameObjectsToCombine) {
    EXPECT_EQ(copy->parent(), area);
    // All four copies share the exact point passed in, without any spread between them.
    EXPECT_EQ(copy->position(), Vec3(3, 0, 7));
  }
  // The prepared object had no renderer before, so finding one shows that it was combined too, and
  // its hidden child confirms it.
  EXPECT_NE(prepared->getComponent<platform::MeshRenderer>(), nullptr);
  EXPECT_FALSE(prepared->child(0)->activeSelf());
}

TEST_F(SpawnerTest, ZeroLimitsGiveBackTheTransformsOwnRotation) {
  GameObject* o = h.world.createObject("Turned");
  o->setRotation(platform::quatFromEulerDegrees({10, 40, -20}));
  auto* spawner = o->addComponent<MeshCombiningAreaSpawner>();
  const platform::Quat q = spawner->RandomizeByAxis({0, 0, 0}, *o);
  // A quaternion and its negative describe the same rotation, so the size of the dot product is
  // compared: 1 means equal.
  EXPECT_NEAR(std::abs(glm::dot(q, o->rotation())), 1.0f, 1e-5f);
  const platform::Quat turned = spawner->RandomizeByAxis({0, 30, 0}, *o);
  // Undoing the object's rotation leaves only the random turn, which may be at most the limit of
  // 30 degrees. The extra 0.01 allows for rounding.
  EXPECT_LE(glm::degrees(glm::angle(glm::inverse(o->rotation()) * turned)), 30.01f);
}

// --- ambient effects ----------------------------------------------------------------------

TEST(AmbientTest, TheFirstPlusOneEffectWinsAndServesEveryCall) {
  platform::testing::Harness h;
  // Puts the effect and the component that plays it on the same object, so moving the object moves
  // the particles.
  auto make = [&](const std::string& name) {
    GameObject* o = h.world.createObject(name);
    auto* effect = o->addComponent<platform::ParticleEffect>();
    effect->burstCount = 5;
    auto* plus = o->addComponent<PlusOneParticleSystem>();
    plus->plusOneParticleSystem = effect;
    return o;
  };
  GameObject* first = make("First");
  GameObject* second = make("Second");
  h.step();
  EXPECT_FALSE(first->destroying());
  // The second object is already gone after one step, so its pointer must not be followed any
  // more.
  EXPECT_EQ(h.find("Second"), nullptr);
  (void)second;
  // A static call that takes only the world: it finds the surviving effect itself, moves its
  // object to the point and starts it.
  PlusOneParticleSystem::PlayPlusOneParticles(h.world, {4, 1, 9});
  EXPECT_EQ(first->position(), Vec3(4, 1, 9));
  EXPECT_TRUE(first->getComponent<platform::ParticleEffect>()->isPlaying());
}

TEST(AmbientTest, TheBackgroundPicksOneOfItsMaterialsAndAnEmptyListKeepsIt) {
  struct Case {
    std::vector<std::string> materials;
    std::string expected;
  };
  // A list with one entry makes the random choice certain. An empty list has nothing to choose
  // from and must leave the material as it was.
  for (const Case& c : {Case{{"GroundSand"}, "GroundSand"}, Case{{}, "Sky"}}) {
    platform::testing::Harness h;
    GameObject* bg = h.world.createObject("Background");
    auto* renderer = bg->addComponent<platform::MeshRenderer>();
    renderer->material = "Sky";
    auto* change = bg->addComponent<ChangeColorBG>();
    change->meshRendererBG = renderer;
    change->listBGMaterials = c.materials;
    h.step();
    EXPECT_EQ(renderer->material, c.expected);
  }
}

TEST(AmbientTest, TheSkyStaysOnItsTargetAndKeepsItsRotation) {
  platform::testing::Harness h;
  GameObject* target = h.world.createObject("Target");
  GameObject* sky = h.world.createObject("Sky");
  sky->setRotation(platform::quatFromEulerDegrees({0, 30, 0}));
  sky->addComponent<Sky>()->target = target;
  // Moved after the sky was attached, so the sky has to read the position during the step and not
  // once at the start.
  target->setPosition({2, 3, 40});
  h.step();
  EXPECT_EQ(sky->position(), Vec3(2, 3, 40));
  EXPECT_NEAR(platform::eulerDegrees(sky->rotation()).y, 30.0f, 1e-3f);
}

// --- character combining ------------------------------------------------------------------

class CombineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    group = h.world.createObject("Group");
    group->setPosition({5, 0, -3});
    combine = group->addComponent<CharacterCombieNew>();
    combine->Runner.name = "GroupRunner";
  }
  size_t humanoidVertices() const {
    return platform::MeshLibrary::shared().get(platform::MeshLibrary::shared().find("Humanoid")).vertices.size();
  }
  // Valid only after SpawnPlayer has produced a combined renderer, since the pointer is null
  // before that and after a refusal.
  const platform::MeshData& combined() const {
    return platform::MeshLibrary::shared().get(combine->combinedRenderer()->meshId());
  }
  platform::testing::Harness h;
  GameObject* group = nullptr;
  CharacterCombieNew* combine = nullptr;
};

// The scene's group: 50 figures, drawn as the master figure and one mesh of the other 49.
TEST(RunnerGroupScene, DrawsFiftyFiguresAsTwoSkinnedMeshes) {
  platform::testing::Harness h;
  h.load("RunnerGroup");
  h.step(2);
  auto* combine = h.component<CharacterCombieNew>("Group");
  ASSERT_NE(combine, nullptr);
  ASSERT_NE(combine->combinedRenderer(), nullptr);
  EXPECT_EQ(h.find("Group")->childCount(), 50u);
  const size_t figure =
      platform::MeshLibrary::shared().get(platform::MeshLibrary::shared().find("Humanoid")).vertices.size();
  EXPECT_EQ(platform::MeshLibrary::shared().get(combine->combinedRenderer()->meshId()).vertices.size(), 49 * figure);
  // All 50 children still exist, yet only two skinned entries are drawn, so the merged runners no
  // longer draw themselves.
  EXPECT_EQ(h.world.system<platform::RenderSystem>()->drawList().skinned.size(), 2u);
}

TEST_F(CombineTest, CreatesAtMostTheSquadMaximumAndNamesTheCopies) {
  // The limit is written down in two places, and this keeps them equal.
  EXPECT_EQ(CharacterCombieNew::kMaxRunners, ConstanceGame::of(h.world).MAX_PLAYER);
  for (auto [asked, made] : {std::pair{80, 50}, std::pair{3, 3}, std::pair{0, 0}}) {
    // A new world for each case, because a further call on the same group adds to the runners it
    // already has.
    platform::testing::Harness local;
    GameObject* g = local.world.createObject("G");
    auto* c = g->addComponent<CharacterCombieNew>();
    c->Runner.name = "GroupRunner";
    c->SpawnPlayer(asked);
    EXPECT_EQ(int(g->childCount()), made) << asked;
    if (made > 0) {
      // Numbering starts at zero, so asking for 80 gives 50 runners, the last of them Runner_49.
      EXPECT_EQ(g->child(size_t(made - 1))->name(), "Runner_" + std::to_string(made - 1));
    }
  }
}

TEST_F(CombineTest, RendererZeroLendsOnlyItsSkeletonAndUIsHalved) {
  combine->spacing = 1.0f;
  combine->SpawnPlayer(4);
  ASSERT_NE(combine->combinedRenderer(), nullptr);
  const platform::MeshData& mesh = combined();
  // Four runners but three in the merge: Runner_0 supplies the skeleton and keeps drawing itself.
  EXPECT_EQ(mesh.vertices.size(), 3 * humanoidVertices());
  EXPECT_TRUE(mesh.skinned);
  // Skinning looks up a bind pose by bone index, so there must be exactly one for each bone.
  EXPECT_EQ(mesh.bindPoses.size(), mesh.skeleton->bones.size());
  // Halving maps the original 0..1 range to 0..0.5, for example 0.8 to 0.4.
  for (const platform::Vertex& v : mesh.vertices) EXPECT_LE(v.uv.x, 0.5f);
  EXPECT_EQ(group->position(), Vec3(5, 0, -3));
  // Runner_1 stands one unit right of Runner_0 and is the first part of the merge.
  const float firstX = mesh.vertices.front().position.x;
  const platform::MeshData& source =
      platform::MeshLibrary::shared().get(platform::MeshLibrary::shared().find("Humanoid"));
  EXPECT_NEAR(firstX, source.vertices.front().position.x + group->child(1)->localPosition().x, 1e-4f);
}

TEST_F(CombineTest, ASecondCallCombinesEveryRunnerOnTheFirstCombinedSkeleton) {
  combine->SpawnPlayer(3);
  // This time the group's own combined renderer comes first and lends the skeleton. Runner_0
  // therefore joins the merge: 3 + 2 = 5 parts instead of 4. The names continue from Runner_3.
  combine->SpawnPlayer(2);
  // Now renderer 0 is the combined one; all five runners are merged.
  EXPECT_EQ(combined().vertices.size(), 5 * humanoidVertices());
  EXPECT_EQ(group->child(4)->name(), "Runner_4");
}

TEST_F(CombineTest, AForeignRendererOnTheObjectIsRefusedWithOneLineAndNoCopies) {
  // Added by the test and not by the component, which must therefore neither take it over nor
  // spawn anything.
  group->addComponent<platform::SkinnedMeshRenderer>();
  // Clears earlier lines, so that the count below covers this call and the step after it. The step
  // shows that the refusal is not repeated every frame.
  platform::Log::clear();
  combine->SpawnPlayer(5);
  h.step();
  EXPECT_EQ(group->childCount(), 0u);
  EXPECT_EQ(combine->combinedRenderer(), nullptr);
  EXPECT_EQ(group->position(), Vec3(5, 0, -3));
  int errors = 0;
  for (const auto& line : platform::Log::lines()) errors += line.text.find("CharacterCombieNew") != std::string::npos;
  EXPECT_EQ(errors, 1);
}

// Palettes come from the content the world is on, not from the first content a process saw.
TEST(PaletteElementTest, NamesAPaletteOfTheCurrentContent) {
  const auto root = platform::testing::Harness::tempPath("palette_content");
  std::filesystem::create_directories(root);
  // The temporary root contains only what the test puts there, so the layer file is taken from the
  // default content.
  std::filesystem::copy_file(platform::Content::defaultRoot() / "layers.json", root / "layers.json",
                             std::filesystem::copy_options::overwrite_existing);
  std::ofstream(root / "palettes.json") << R"({"palettes": [{"name": "Mine", "colors": [[1, 0, 0, 1]]}]})";
  const auto file = platform::testing::Harness::tempPath("palette_scene.json");
  std::ofstream(file)
      << R"({"objects": [{"name": "Rock", "components": [{"type": "PaletteElement", "colorPalette": "Mine"}]}]})";
  {
    // The block ends this harness before the next one starts and before its folder is deleted.
    platform::testing::Harness own(1, root);
    EXPECT_EQ(own.content.buildSceneFile(own.world, file), "");
    const auto* element = own.component<PaletteElement>("Rock");
    ASSERT_NE(element, nullptr);
    ASSERT_NE(element->palette(), nullptr);
    EXPECT_EQ(element->palette()->colors.size(), 1u);
  }
  platform::testing::Harness real;
  // The default content does not know the name. A palette list kept from the first harness would
  // still find it, which is why the custom content has to be loaded first.
  EXPECT_NE(real.content.buildSceneFile(real.world, file).find("unknown colorPalette \"Mine\""), std::string::npos);
  std::filesystem::remove_all(root);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace game
