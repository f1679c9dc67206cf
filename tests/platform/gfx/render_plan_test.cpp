/*
 * Fills draw lists by hand and checks the frame plan and statistics a NullRenderer makes of them,
 * so batching, ordering, culling, pose sharing and triangle counts are tested with no window
 * opened. A test adds draws to the fixture's list and calls render(), then compares the stats and
 * renderer.lastPlan() with numbers worked out from the input. The fixture keeps one renderer, so a
 * second render() replaces the plan of the first; what has to outlive it is copied. The last test
 * leans on that reuse to compare a planner with history against new ones.
 */
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>

#include "platform/gfx/CameraMath.h"
#include "platform/gfx/Humanoid.h"
#include "platform/gfx/NullRenderer.h"
#include "platform/gfx/RenderBackend.h"

namespace platform {
namespace {

// A small world of known meshes and materials, seen from behind and above like the game.
class PlanTest : public ::testing::Test {
 protected:
  PlanTest() {
    // A and B differ only in name and colour, T also names a texture and G blends, which are the
    // differences the batching and ordering tests turn on.
    opaqueA = materials.add({"A", glm::vec4(1, 0, 0, 1), "", 1, true, false, BlendMode::Opaque});
    opaqueB = materials.add({"B", glm::vec4(0, 0, 1, 1), "", 1, true, false, BlendMode::Opaque});
    textured = materials.add({"T", glm::vec4(1), "checker", 1, true, false, BlendMode::Opaque});
    glass = materials.add({"G", glm::vec4(1, 1, 1, 0.5f), "", 1, true, false, BlendMode::Transparent});
    cube = meshes.find("Cube");
    sphere = meshes.find("Sphere");
    humanoid = meshes.find("Humanoid");
    list.materials = &materials;
    list.camera = makeCameraView({0, 8, -10}, {0, 0, 5}, 60.0f, {720, 1280}, 0.3f, 200.0f);
    list.ui.begin({720, 1280});
    renderer.setPosing(true);
  }

  void addMesh(int mesh, int material, glm::vec3 at) {
    list.meshes.push_back({mesh, material, glm::translate(glm::mat4(1), at), glm::vec4(1)});
  }
  const RenderStats& render() {
    renderer.render(list);
    return renderer.stats();
  }
  int64_t triangles(int mesh) const { return int64_t(meshes.get(mesh).triangleCount()); }

  // The renderer is constructed from meshes, so meshes has to stay declared above it.
  MeshLibrary meshes;
  MaterialLibrary materials;
  NullRenderer renderer{meshes, FontAtlas::shared()};
  DrawList list;
  int opaqueA, opaqueB, textured, glass, cube, sphere, humanoid;
};

// The sky costs one draw of one triangle, which is why other tests here expect 1 plus their own
// draws and triangles.
TEST_F(PlanTest, EmptyFrameDrawsOnlyTheSky) {
  EXPECT_EQ(render().drawCalls, 1);
  EXPECT_EQ(renderer.stats().triangles, 1);
}

TEST_F(PlanTest, InstancesShareADrawWhenMeshAndRenderStateMatch) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> draws;  // (mesh slot, material slot)
    int batches;
  };
  // Slots: mesh 0 cube, 1 sphere; material 0 A, 1 B, 2 textured.
  const Case cases[] = {
      {"one mesh, one material", {{0, 0}, {0, 0}, {0, 0}}, 1},
      {"colours differ, state same", {{0, 0}, {0, 1}, {0, 0}}, 1},
      {"a texture changes the state", {{0, 0}, {0, 2}}, 2},
      {"two meshes", {{0, 0}, {1, 0}, {0, 0}, {1, 0}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list.clear();
    int64_t tris = 0;
    for (size_t i = 0; i < c.draws.size(); ++i) {
      const int mesh = c.draws[i].first == 0 ? cube : sphere;
      // x runs from -1.5 to at most 1.5 at z = 5, inside the view, so culling cannot lower the
      // counts.
      addMesh(mesh, std::array{opaqueA, opaqueB, textured}[size_t(c.draws[i].second)], {float(i) - 1.5f, 0, 5});
      tris += triangles(mesh);
    }
    const RenderStats& s = render();
    EXPECT_EQ(renderer.lastPlan().batches.size(), size_t(c.batches));
    EXPECT_EQ(s.drawCalls, 1 + c.batches);
    EXPECT_EQ(s.triangles, 1 + tris);
    EXPECT_EQ(s.instances, int(c.draws.size()));
  }
}

TEST_F(PlanTest, InstanceColourIsMaterialTimesTint) {
  // Blue (0, 0, 1) has no red for the tint to halve, so it stays the same; red (1, 0, 0) then
  // becomes (0.5, 0, 0).
  list.meshes.push_back({cube, opaqueB, glm::translate(glm::mat4(1), {0, 0, 5}), glm::vec4(0.5f, 1, 1, 1)});
  render();
  ASSERT_EQ(renderer.lastPlan().instances.size(), 1u);
  EXPECT_EQ(renderer.lastPlan().instances[0].color, glm::vec4(0, 0, 1, 1));
  list.meshes[0].material = opaqueA;
  render();
  EXPECT_EQ(renderer.lastPlan().instances[0].color, glm::vec4(0.5f, 0, 0, 1));
}

TEST_F(PlanTest, BlendedDrawsComeAfterOpaqueOnesFarthestFirst) {
  // The nearer glass object is added first and the opaque one after it, so list order alone would
  // fail. The two glass objects use different meshes so that their batches can be told apart.
  addMesh(cube, glass, {0, 0, 5});
  addMesh(cube, opaqueA, {0, 0, 10});
  addMesh(sphere, glass, {0, 0, 30});
  render();
  const FramePlan& plan = renderer.lastPlan();
  ASSERT_EQ(plan.batches.size(), 3u);
  EXPECT_EQ(plan.firstBlendedBatch, 1u);
  EXPECT_EQ(plan.batches[1].mesh, sphere);  // 30 units away
  EXPECT_EQ(plan.batches[2].mesh, cube);    // 5 units away
}

TEST_F(PlanTest, ObjectsOutsideTheViewAreCulled) {
  struct Case {
    glm::vec3 at;
    glm::vec3 scale;
    bool drawn;
  };
  // The camera stands at z = -10 looking towards +z with its far plane at 200. The last case has
  // its centre outside the view, so a check of the centre alone would wrongly cull it; the scale
  // must count towards its extent.
  const Case cases[] = {
      {{0, 0, 5}, glm::vec3(1), true},     // in front
      {{0, 0, -30}, glm::vec3(1), false},  // behind the camera
      {{60, 0, 5}, glm::vec3(1), false},   // far off to the side
      {{0, 0, 400}, glm::vec3(1), false},  // beyond the far plane
      {{40, 0, 5}, glm::vec3(90), true},   // huge, reaching into the view
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at.x << "," << c.at.z);
    list.clear();
    list.meshes.push_back({cube, opaqueA, glm::scale(glm::translate(glm::mat4(1), c.at), c.scale), glm::vec4(1)});
    const RenderStats& s = render();
    EXPECT_EQ(s.instances, c.drawn ? 1 : 0);
    EXPECT_EQ(s.culled, c.drawn ? 0 : 1);
  }
}

TEST_F(PlanTest, FiftySkinnedRunnersAreOneDrawWithOnePaletteRowEach) {
  for (int i = 0; i < 50; ++i) {
    // The phase i / 50 differs for each runner, so no two can share a pose and 50 rows are needed.
    // The two materials differ only in colour and do not split the draw.
    SkinnedDraw d{humanoid,
                  i % 2 ? opaqueA : opaqueB,
                  glm::translate(glm::mat4(1), {float(i % 10) * 0.5f - 2.5f, 0, float(i / 10)}),
                  glm::vec4(1),
                  {Clip::Idle, 0, Clip::Run, float(i) / 50.0f, 1}};
    list.skinned.push_back(d);
  }
  const RenderStats& s = render();
  const FramePlan& plan = renderer.lastPlan();
  ASSERT_EQ(plan.batches.size(), 1u);
  EXPECT_TRUE(plan.batches[0].skinned);
  EXPECT_EQ(s.drawCalls, 2);
  EXPECT_EQ(plan.paletteRows, 50);
  // Each palette row holds kMaxBones bones of three vec4 each.
  EXPECT_EQ(plan.palette.size(), size_t(50 * kMaxBones * 3));
  // params.x carries the instance's palette row, handed out here in instance order.
  for (uint32_t i = 0; i < 50; ++i) EXPECT_EQ(plan.instances[i].params.x, float(i));
}

TEST_F(PlanTest, RunnersInStepShareOnePaletteRowPerPose) {
  // Every fifth runner, starting with 0, is mid-blend and the other 40 only run, so 50 figures
  // need just two poses.
  const PoseBlend running{Clip::Idle, 0, Clip::Run, 0.25f, 1}, blending{Clip::Idle, 0.5f, Clip::Run, 0.25f, 0.5f};
  for (int i = 0; i < 50; ++i)
    list.skinned.push_back({humanoid, opaqueA,
                            glm::translate(glm::mat4(1), {float(i % 10) * 0.5f - 2.5f, 0, float(i / 10)}), glm::vec4(1),
                            i % 5 == 0 ? blending : running});
  render();
  const FramePlan& shared = renderer.lastPlan();
  EXPECT_EQ(shared.paletteRows, 2);
  ASSERT_EQ(shared.palette.size(), size_t(2 * kMaxBones * 3));
  // shared refers to the renderer's last plan, which the renders below replace, so the palette and
  // the row numbers are copied first.
  const std::vector<glm::vec4> sharedPalette = shared.palette;
  std::vector<float> rows;
  for (const InstanceData& d : shared.instances) rows.push_back(d.params.x);

  // Each figure alone gets the same matrices in its row as it did in the shared frame.
  for (size_t i : {size_t(0), size_t(1)}) {
    DrawList single = list;
    // Runner 0 has the blending pose and runner 1 the running one, so the two passes cover both
    // shared rows.
    single.skinned = {list.skinned[i]};
    renderer.render(single);
    const FramePlan& alone = renderer.lastPlan();
    ASSERT_EQ(alone.paletteRows, 1);
    const size_t stride = size_t(kMaxBones) * 3;
    for (size_t k = 0; k < stride; ++k)
      EXPECT_EQ(alone.palette[k], sharedPalette[size_t(rows[i]) * stride + k]) << i << " " << k;
  }
}

TEST_F(PlanTest, ACountingPlanHasTheSameDrawsWithoutPosing) {
  for (int i = 0; i < 20; ++i)
    list.skinned.push_back({humanoid,
                            opaqueA,
                            glm::translate(glm::mat4(1), {float(i % 5) - 2.0f, 0, float(i / 5)}),
                            glm::vec4(1),
                            {Clip::Idle, 0, Clip::Run, float(i % 3) / 3.0f, 1}});
  const RenderStats posed = render();
  renderer.setPosing(false);
  const RenderStats& counted = render();
  EXPECT_EQ(counted.drawCalls, posed.drawCalls);
  EXPECT_EQ(counted.instances, posed.instances);
  EXPECT_EQ(counted.triangles, posed.triangles);
  // Phases 0, 1/3 and 2/3 make three rows. Rows are still counted without posing; only the
  // matrices are left out.
  EXPECT_EQ(renderer.lastPlan().paletteRows, 3);
  EXPECT_TRUE(renderer.lastPlan().palette.empty());
}

TEST_F(PlanTest, ParticlesTextAndUiEachAddTheirOwnDraws) {
  list.particles.assign(30, ParticleDraw{});
  list.texts.push_back(
      {"+25", glm::translate(glm::mat4(1), {0, 2, 5}), 1.0f, glm::vec4(1), glm::vec4(0), TextAlign::Center});
  list.ui.rect({0, 0, 100, 100}, glm::vec4(1));
  // The second rectangle has the same shape and colour, but its clip differs, so it does not join
  // the first one's draw.
  list.ui.pushClip({10, 10, 50, 50});
  list.ui.rect({0, 0, 100, 100}, glm::vec4(1));
  list.ui.popClip();
  const RenderStats& s = render();
  EXPECT_EQ(s.drawCalls, 1 + 1 + 1 + 2);  // sky, particles, 3D text, two clip runs
  EXPECT_EQ(s.particles, 30);
  EXPECT_EQ(s.glyphs, 3);
  // Two triangles per quad: 30 particles give 60, three glyphs give 6 and two UI rectangles give
  // 4, plus the sky's one.
  EXPECT_EQ(s.triangles, 1 + 60 + 6 + 4);
}

TEST_F(PlanTest, ABackingIsAPillUnderItsTextInTheSameDraw) {
  TextDraw label{"128", glm::translate(glm::mat4(1), {0, 2, 5}), 1.0f, glm::vec4(1), glm::vec4(0), TextAlign::Center};
  list.texts.push_back(label);
  const RenderStats bare = render();
  list.texts[0].backing = glm::vec4(0, 0, 1, 0.9f);
  const RenderStats& s = render();
  EXPECT_EQ(s.drawCalls, bare.drawCalls);
  EXPECT_EQ(s.glyphs, 3);

  const std::vector<TextVertex>& v = renderer.lastPlan().textVertices;
  // A glyph is two triangles, so the three digits take 18 vertices and whatever else is in the
  // buffer belongs to the pill.
  const size_t glyphVertices = size_t(s.glyphs) * 6;
  ASSERT_GT(v.size(), glyphVertices);
  const size_t backing = v.size() - glyphVertices;
  float glyphLeft = 1e9f, glyphRight = -1e9f, pillLeft = 1e9f, pillRight = -1e9f;
  for (size_t i = 0; i < v.size(); ++i) {
    // The pill comes first so the glyphs blend over it; the shader tells it by its negative u.
    const bool pill = i < backing;
    EXPECT_EQ(v[i].uv.x < 0.0f, pill) << i;
    float& left = pill ? pillLeft : glyphLeft;
    float& right = pill ? pillRight : glyphRight;
    left = std::min(left, v[i].position.x), right = std::max(right, v[i].position.x);
    if (pill) {
      EXPECT_NEAR(v[i].position.y, 2.0f, 0.65f);
    }
  }
  EXPECT_LT(pillLeft, glyphLeft);
  EXPECT_GT(pillRight, glyphRight);
  EXPECT_NEAR((pillLeft + pillRight) * 0.5f, (glyphLeft + glyphRight) * 0.5f, 0.01f);
}

// The planner starts each frame from the last frame's order; whatever came and went or moved in
// between, the plan must be the one a planner seeing the frame first makes.
TEST_F(PlanTest, APlannerReusedFromFrameToFramePlansAsAFreshOne) {
  // A fixed seed keeps the sequence of frames the same from run to run with the same standard
  // library.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> across(-6.0f, 6.0f), along(2.0f, 60.0f);
  const std::array<int, 4> kinds{opaqueA, opaqueB, textured, glass};
  struct Draw {
    int mesh, material;
    glm::vec3 at;
  };
  std::vector<Draw> draws;
  // Mesh repeats every 3 and material every 4, so all eight pairings occur within each 12 draws.
  for (int i = 0; i < 120; ++i)
    draws.push_back({i % 3 == 0 ? sphere : cube, kinds[size_t(i) % 4], {across(random), 0, along(random)}});
  for (int frame = 0; frame < 40; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    if (frame == 20) {
      std::shuffle(draws.begin(), draws.end(), random);  // everything out of place at once
    } else if (frame == 30) {
      for (int i = 0; i < 400; ++i)  // a frame much larger than the last
        draws.push_back({cube, kinds[size_t(i) % 4], {across(random), 0, along(random)}});
    } else {
      // The step is at most about 0.18 either way, 0.3 * 6 * 0.1, so the order changes little from
      // frame to frame.
      for (Draw& d : draws) d.at.z += 0.3f * across(random) * 0.1f;  // blended ones swap places now and then
      if (frame % 3 == 0) draws.erase(draws.begin() + frame);
      if (frame % 4 == 0) draws.push_back({sphere, glass, {across(random), 0, along(random)}});
      if (frame % 5 == 0) std::swap(draws[2], draws[draws.size() - 3]);
    }
    list.clear();
    for (const Draw& d : draws) addMesh(d.mesh, d.material, d.at);
    list.skinned.push_back({humanoid, opaqueA, glm::translate(glm::mat4(1), {0, 0, 8.0f + float(frame % 7)}), glm::vec4(1), {}});
    render();
    // Made anew each frame, so it has no earlier order to start from and serves as the reference.
    NullRenderer fresh{meshes, FontAtlas::shared()};
    fresh.render(list);
    const FramePlan& reused = renderer.lastPlan();
    const FramePlan& first = fresh.lastPlan();
    ASSERT_EQ(reused.batches.size(), first.batches.size());
    for (size_t i = 0; i < first.batches.size(); ++i) {
      EXPECT_EQ(reused.batches[i].mesh, first.batches[i].mesh);
      EXPECT_EQ(reused.batches[i].instanceCount, first.batches[i].instanceCount);
    }
    ASSERT_EQ(reused.instances.size(), first.instances.size());
    for (size_t i = 0; i < first.instances.size(); ++i) {
      EXPECT_EQ(reused.instances[i].model, first.instances[i].model) << "instance " << i;
      EXPECT_EQ(reused.instances[i].color, first.instances[i].color) << "instance " << i;
    }
    EXPECT_EQ(reused.firstBlendedBatch, first.firstBlendedBatch);
  }
}

}  // namespace
}  // namespace platform
