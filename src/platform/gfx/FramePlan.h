#pragma once
#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/DrawList.h"
#include "platform/gfx/Material.h"
#include "platform/gfx/MeshLibrary.h"

namespace platform {

struct RenderStats {
  int drawCalls = 0;
  int64_t triangles = 0;
  int instances = 0;  // mesh and skinned instances drawn
  int culled = 0;     // mesh and skinned instances outside the view
  int particles = 0;
  int glyphs = 0;  // 3D and UI text together
};

// Per-instance attributes of the mesh pass. `params.x` is the skinned instance's palette row.
struct InstanceData {
  glm::mat4 model;
  glm::vec4 color;
  glm::vec4 params;
};

// One instanced draw: a mesh with the render state of one material and the instances of every
// material sharing that state (their colours ride in the instance data).
struct DrawBatch {
  int mesh = 0;
  int material = 0;
  uint32_t firstInstance = 0;
  uint32_t instanceCount = 0;
  bool skinned = false;
};

// An indirect draw that survived culling and has something to draw, with its arguments read
// from the CPU copy of its arguments buffer.
struct IndirectBatch {
  uint32_t draw = 0;  // index into DrawList::indirect
  uint32_t indexCount = 0;
  uint32_t instanceCount = 0;
  uint32_t firstIndex = 0;
  int32_t baseVertex = 0;
};

struct ParticleInstance {
  glm::vec4 positionSize;
  glm::vec4 color;
  glm::vec4 params;  // rotation, shape
};

struct TextVertex {
  glm::vec3 position;
  glm::vec2 uv;
  glm::vec4 color;
  glm::vec4 outline;
};

// What a renderer submits for one DrawList: culled, batched, posed and laid out. Both the GL
// and the null renderer build it, so their draw counts agree by construction.
struct FramePlan {
  std::vector<InstanceData> instances;
  std::vector<DrawBatch> batches;  // opaque, then blended ones from far to near
  size_t firstBlendedBatch = 0;
  std::vector<IndirectBatch> indirect;  // drawn after the opaque batches
  // Three rows of an affine skin matrix per bone, kMaxBones bones per skinned instance.
  std::vector<glm::vec4> palette;
  int paletteRows = 0;
  std::vector<ParticleInstance> particles;
  // Glyph quads and text backings; a backing vertex has a negative u (see the text shader).
  std::vector<TextVertex> textVertices;
  RenderStats stats;
};

class FramePlanner {
 public:
  FramePlanner(const MeshLibrary& meshes, const FontAtlas& font);
  void plan(const DrawList& list, FramePlan& out);
  // Without posing, skinned instances still get their shared palette rows, but the rows hold no
  // matrices: enough for a back end that only counts.
  void setPosing(bool posing) { posing_ = posing; }

 private:
  struct Item {
    uint64_t key;
    float depth;
    uint32_t index;
    uint32_t id;  // mesh draws by index, skinned ones after them
    bool skinned;
  };
  // Materials that draw alike share a state id, so their instances share a batch; with it, per
  // material, the key bits the material gives a draw (blended, state).
  void refreshStates();
  void collect(const DrawList& list, FramePlan& out);
  void sortItems(const DrawList& list);
  void emit(const DrawList& list, FramePlan& out);
  int paletteRowFor(const MeshData& mesh, const PoseBlend& pose, FramePlan& out);
  void collectIndirect(const DrawList& list, FramePlan& out);
  void appendPalette(const MeshData& mesh, const PoseBlend& pose, FramePlan& out);
  const std::vector<GlyphQuad>& unitGlyphs(std::string_view text, TextAlign align);
  void layoutTexts(const DrawList& list, FramePlan& out);
  void appendBacking(const TextDraw& t, float left, float right, FramePlan& out);
  void countStats(const DrawList& list, FramePlan& out);
  void reserveRoom(FramePlan& out);

  const MeshLibrary& meshes_;
  const FontAtlas& font_;
  // The list's library, for the plan being made; the states are of `statesOf_`.
  const MaterialLibrary* materials_ = nullptr;
  const MaterialLibrary* statesOf_ = nullptr;
  std::vector<int> states_;
  std::vector<uint64_t> stateKeys_;
  std::vector<Item> items_;
  // Last plan's order as draw ids, and scratch.
  static constexpr uint32_t kNoSlot = 0xffffffffu;
  std::vector<uint32_t> lastOrder_;
  std::vector<uint32_t> slotOf_;
  std::vector<Item> sorted_;
  bool posing_ = true;
  // Figures in step share one palette row per distinct pose of a skeleton.
  struct PosedRow {
    const Skeleton* skeleton;
    PoseBlend pose;
    int row;
  };
  std::vector<PosedRow> posedRows_;
  // Labels change rarely: their glyphs at unit size are kept, and a slot not used for a frame is
  // reused, so a changed counter reuses storage instead of allocating.
  struct LaidOutText {
    std::string text;
    TextAlign align = TextAlign::Center;
    std::vector<GlyphQuad> glyphs;
    uint64_t lastUsed = 0;
  };
  std::vector<LaidOutText> texts_;
  uint64_t planCount_ = 0;
};

}  // namespace platform
