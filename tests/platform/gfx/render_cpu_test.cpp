/*
 * Checks the parts of rendering that need no graphics device: skinning and clips, built-in meshes,
 * the font atlas, the UI batch and the material library. The tests call these directly and look at
 * the matrices, vertices, quads, commands or error texts they return. Skinning is observed through
 * one point on the left foot, and the font cache through atlases built again from the same
 * directory. Most limits are geometric tolerances, while cached and identity results must match
 * exactly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/gfx/Humanoid.h"
#include "platform/gfx/Material.h"
#include "platform/gfx/MeshBuilder.h"
#include "platform/gfx/FontAtlas.h"
#include "platform/gfx/UiBatch.h"

namespace platform {
namespace {

// Follows one point of the unposed mesh near the left foot. It is moved by the lower leg's skin
// matrix, which takes a point from where the mesh was built to where the pose puts it. The w of 1
// lets the translation count.
glm::vec3 footPosition(const SkeletonPose& pose) {
  std::array<glm::mat4, kMaxBones> skin;
  computeSkinMatrices(humanoidSkeleton(), pose, skin.data());
  const int shin = int(HumanBone::LowerLegL);
  return glm::vec3(skin[size_t(shin)] * glm::vec4(0.09f, 0.02f, 0.0f, 1.0f));
}

TEST(Skinning, BindPoseLeavesTheMeshWhereItWasBuilt) {
  std::array<glm::mat4, kMaxBones> skin;
  computeSkinMatrices(humanoidSkeleton(), SkeletonPose(), skin.data());
  // In the bind pose, undoing the bind and applying the pose cancel out, so each matrix must be
  // exactly the identity.
  for (size_t i = 0; i < humanoidSkeleton().bones.size(); ++i) EXPECT_EQ(skin[i], glm::mat4(1.0f)) << i;
}

TEST(Skinning, RunSwingsTheFeetAndBlendingGoesBetweenClips) {
  const glm::vec3 rest = footPosition(SkeletonPose());
  const glm::vec3 stride = footPosition(sampleClip(Clip::Run, 0.25f));
  const glm::vec3 back = footPosition(sampleClip(Clip::Run, 0.75f));
  // A quarter into the cycle the left leg is forward, three quarters in it is behind.
  EXPECT_GT(stride.z, rest.z + 0.1f);
  EXPECT_LT(back.z, rest.z - 0.1f);
  const SkeletonPose a = sampleClip(Clip::Idle, 0.0f), b = sampleClip(Clip::Run, 0.25f);
  // A weight of 0 must give the first pose and 1 the second; at 0.5 the foot has to lie strictly
  // between them.
  EXPECT_NEAR(glm::distance(footPosition(blendPoses(a, b, 0.0f)), footPosition(a)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(footPosition(blendPoses(a, b, 1.0f)), footPosition(b)), 0.0f, 1e-5f);
  const glm::vec3 half = footPosition(blendPoses(a, b, 0.5f));
  EXPECT_GT(half.z, footPosition(a).z);
  EXPECT_LT(half.z, footPosition(b).z);
}

TEST(Skinning, ClipNamesMatchByTheirEnding) {
  // "BossAttack" matches by its ending and "run" shows that case does not matter. "Dance" and the
  // empty name match no clip.
  const std::pair<const char*, std::optional<Clip>> cases[] = {
      {"Idle", Clip::Idle}, {"run", Clip::Run},     {"BossAttack", Clip::Attack},
      {"Win", Clip::Win},   {"BossDie", Clip::Die}, {"Dance", std::nullopt},
      {"", std::nullopt}};
  for (const auto& [name, clip] : cases) EXPECT_EQ(clipFromName(name), clip) << name;
}

TEST(MeshBuilder, ClosedShapesFaceOutward) {
  // For a closed mesh around its centre every face normal points away from the centre.
  for (auto make : {makeCube, makeSphere, makeCylinder, makeCapsule}) {
    const MeshData mesh = make();
    SCOPED_TRACE(mesh.name);
    // Without this an empty mesh would pass, since the loop below would check nothing.
    ASSERT_GT(mesh.triangleCount(), 0u);
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
      const Vertex& v = mesh.vertices[mesh.indices[t]];
      const glm::vec3 centroid =
          (v.position + mesh.vertices[mesh.indices[t + 1]].position + mesh.vertices[mesh.indices[t + 2]].position) /
          3.0f;
      // The centroid, seen from the origin, serves as the outward direction. On a unit cube's +x
      // face it has x = 0.5 and the normal is (1, 0, 0), so the product is 0.5; an inward normal
      // would give -0.5.
      ASSERT_GT(glm::dot(v.normal, centroid), 0.0f) << "triangle " << t / 3;
    }
  }
}

TEST(MeshBuilder, UnitShapesHaveTheirNominalSize) {
  const std::pair<MeshData (*)(), glm::vec3> cases[] = {
      {makeCube, {1, 1, 1}}, {makeSphere, {1, 1, 1}}, {makeCylinder, {1, 2, 1}}, {makeCapsule, {1, 2, 1}}};
  for (const auto& [make, size] : cases) {
    const MeshData mesh = make();
    const glm::vec3 extent = mesh.bounds.max - mesh.bounds.min;
    // The tolerance allows for round shapes made of flat facets, which can fall slightly short of
    // the true curve.
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(extent[axis], size[axis], 0.02f) << mesh.name << " axis " << axis;
  }
}

TEST(MeshBuilder, HumanoidBindsEveryVertexToABoneOfItsSkeleton) {
  const MeshData mesh = makeHumanoid();
  ASSERT_TRUE(mesh.skinned);
  // Compares addresses: the mesh must refer to the one shared skeleton, not to an equal copy.
  ASSERT_EQ(mesh.skeleton, &humanoidSkeleton());
  std::vector<bool> used(humanoidSkeleton().bones.size(), false);
  for (const Vertex& v : mesh.vertices) {
    // An assertion that stops the test, because the bone number is used as an index just below.
    ASSERT_LT(v.bones.x, humanoidSkeleton().bones.size());
    // Weights that do not add up to 1 would scale the vertex towards or away from the origin when
    // skinned.
    EXPECT_FLOAT_EQ(v.weights.x + v.weights.y + v.weights.z + v.weights.w, 1.0f);
    used[v.bones.x] = true;
  }
  for (size_t b = 0; b < used.size(); ++b) EXPECT_TRUE(used[b]) << humanoidSkeleton().bones[b].name;
  EXPECT_NEAR(mesh.bounds.max.y, 1.04f, 0.05f);
  EXPECT_NEAR(mesh.bounds.min.y, 0.0f, 1e-4f);
}

TEST(FontAtlas, LaysOutOneQuadPerVisibleGlyphAligned) {
  const FontAtlas& font = FontAtlas::shared();
  ASSERT_TRUE(font.valid());
  EXPECT_TRUE(font.hasGlyph(U'×'));
  std::vector<GlyphQuad> quads;
  font.layout("x3 +25", 40.0f, TextAlign::Center, quads);
  EXPECT_EQ(quads.size(), 5u);  // the space has no quad
  const float width = font.measure("x3 +25", 40.0f);
  // Centred text runs from minus half its width to plus half. The margin of 6 is there because a
  // glyph's quad need not begin or end exactly where its advance does.
  EXPECT_NEAR(quads.front().min.x, -width / 2, 6.0f);
  EXPECT_NEAR(quads.back().max.x, width / 2, 6.0f);
  EXPECT_NEAR(font.measure("x3 +25", 80.0f), width * 2, 0.01f);
  quads.clear();
  font.layout("A\nB", 40.0f, TextAlign::Left, quads);
  ASSERT_EQ(quads.size(), 2u);
  // The first line has the larger y, so y grows upwards here and the second line sits one line
  // height lower.
  EXPECT_NEAR(quads[0].min.y - quads[1].min.y, font.lineHeight(40.0f), 0.5f);
}

TEST(FontAtlas, ABakeCachedOnDiskReadsBackTheSameAndADamagedCacheIsBakedAgain) {
  // The process id keeps test runs that overlap from sharing a cache directory.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("crowdrun-font-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
  const std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  const FontAtlas baked(ttf, dir.string());
  ASSERT_TRUE(baked.valid());
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);

  // Compares a newly built atlas with the first bake, by its pixels and by the quads of a sample
  // text. A failed ASSERT in here leaves only the lambda, so the test itself goes on.
  auto sameAsBaked = [&](const FontAtlas& font) {
    ASSERT_TRUE(font.valid());
    EXPECT_EQ(font.pixels(), baked.pixels());
    EXPECT_EQ(font.lineHeight(10), baked.lineHeight(10));
    std::vector<GlyphQuad> a, b;
    baked.layout("Level 12 x3 ★", 20, TextAlign::Center, a);
    font.layout("Level 12 x3 ★", 20, TextAlign::Center, b);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].min, b[i].min);
      EXPECT_EQ(a[i].uvMax, b[i].uvMax);
    }
  };
  sameAsBaked(FontAtlas(ttf, dir.string()));

  // Cutting the file in half imitates a write that was broken off. The next atlas must notice,
  // bake again and still give the same result.
  std::filesystem::resize_file(files[0], std::filesystem::file_size(files[0]) / 2);
  sameAsBaked(FontAtlas(ttf, dir.string()));
  // The damaged file was replaced by a whole one.
  EXPECT_GT(std::filesystem::file_size(files[0]), size_t(baked.width()) * size_t(baked.height()));
  sameAsBaked(FontAtlas(ttf, dir.string()));
  std::filesystem::remove_all(dir);
}

TEST(FontAtlas, Utf8DecodingSurvivesBrokenBytes) {
  // The bytes C3 97 decode to 0x03 * 64 + 0x17 = 0xD7. The literal is split before "b" because b
  // is a hex digit and would be read as part of the escape. In the last case each stray byte
  // yields its own U+FFFD, and the "z" after them is kept.
  const std::pair<std::string, std::vector<uint32_t>> cases[] = {
      {"a\xC3\x97"
       "b",
       {'a', 0xD7, 'b'}},
      {"\xE2\x98\x85", {0x2605}},
      {"\xC3", {0xFFFD}},
      {"\xE2\x98z", {0xFFFD, 0xFFFD, 'z'}},
  };
  for (const auto& [text, expected] : cases) {
    std::vector<uint32_t> got;
    // nextCodepoint moves i forward itself, so it must consume at least one byte even for broken
    // input or this loop would not end.
    for (size_t i = 0; i < text.size();) got.push_back(nextCodepoint(text, i));
    EXPECT_EQ(got, expected);
  }
}

TEST(UiBatch, ClipsSplitTheBatchAndOpacityMultiplies) {
  UiBatch ui;
  ui.begin({720, 1280});
  ui.rect({0, 0, 10, 10}, {1, 1, 1, 0.5f});
  ui.pushOpacity(0.5f);
  ui.pushClip({100, 100, 50, 50});
  ui.pushClip({120, 0, 500, 500});  // nested clips intersect
  ui.rect({0, 0, 10, 10}, glm::vec4(1));
  ui.popClip();
  ui.popClip();
  ui.popOpacity();
  ui.rect({0, 0, 10, 10}, {1, 1, 1, 0.0f});  // invisible: not emitted
  // One command before the clips, one inside them and one after. The last stays empty because its
  // rectangle is invisible.
  ASSERT_EQ(ui.commands().size(), 3u);
  EXPECT_EQ(ui.commands()[0].vertexCount, 6u);
  EXPECT_EQ(ui.commands()[1].vertexCount, 6u);
  EXPECT_EQ(ui.commands()[2].vertexCount, 0u);
  const ScreenRect clip = ui.commands()[1].clip;
  // The outer clip covers x from 100 to 150 and the inner one starts at 120, which leaves a width
  // of 150 - 120 = 30.
  EXPECT_EQ(clip.x, 120);
  EXPECT_EQ(clip.w, 30);
  EXPECT_FLOAT_EQ(ui.vertices()[0].color.a, 0.5f);
  // Vertex 6 is the first of the second rectangle, since each takes two triangles. Its own alpha
  // of 1 times the pushed 0.5 gives 0.5.
  EXPECT_FLOAT_EQ(ui.vertices()[6].color.a, 0.5f);
}

TEST(MaterialLibrary, BadMaterialDataFailsWithOneMessageAndAddsNothing) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"materials": [{"name": "X", "colour": [1, 0, 0]}]})",
       "materials.json: material \"X\": unknown field \"colour\""},
      {R"({"materials": [{"name": "X", "color": [1, 0]}]})", "material \"X\": colour must be"},
      {R"({"materials": [{"name": "X", "blend": "glow"}]})", "blend must be opaque, transparent or additive"},
      {R"({"materials": [{"color": [1, 0, 0]}]})", "material #0"},
      {R"({"materials": [)", "materials.json: (top level)"},
  };
  for (const auto& [text, fragment] : cases) {
    // A new library for each case, so the size check shows what this one load left behind. A
    // material without a name is reported by its position, as "material #0".
    MaterialLibrary lib;
    const std::string error = lib.loadJson(text, "materials.json");
    EXPECT_NE(error.find(fragment), std::string::npos) << error;
    EXPECT_EQ(lib.size(), 1u);  // just the default
  }
}

TEST(MaterialLibrary, GameMaterialsLoadWithTheirTextures) {
  MaterialLibrary lib;
  // An empty string means the load succeeded; otherwise the comparison prints the error itself.
  ASSERT_EQ(lib.loadFile(CROWDRUN_SOURCE_DIR "/content/materials.json"), "");
  for (const char* skin : {"RunnerBlue", "RunnerRed", "RunnerGreen", "RunnerYellow", "RunnerPurple"})
    EXPECT_GE(lib.find(skin), 0) << skin;
  for (size_t i = 0; i < lib.size(); ++i) {
    const Material& m = lib.get(int(i));
    // A material may do without a texture, and then there is no image to load.
    if (m.texture.empty()) continue;
    Bitmap image;
    EXPECT_TRUE(loadTextureImage(m.texture, image)) << m.name;
  }
  Bitmap image;
  // A name that steps up to the parent directory is refused with false and a log line, so a
  // material file cannot reach outside by this route.
  EXPECT_FALSE(loadTextureImage("../secret", image));
  EXPECT_TRUE(Log::contains("bad texture name"));
}

}  // namespace
}  // namespace platform
