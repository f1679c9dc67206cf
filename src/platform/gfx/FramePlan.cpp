#include "platform/gfx/FramePlan.h"

#include <algorithm>
#include <array>
#include <glm/gtc/constants.hpp>

#include <cassert>
#include <cmath>

#include "platform/gfx/Frustum.h"
#include "platform/gfx/GpuBuffer.h"

namespace platform {
namespace {
// The top bits of the sort key, above the mesh id (from bit 32) and the material state (low 32
// bits). Comparing keys as numbers thus puts opaque before blended, then static before skinned,
// then groups by mesh and state.
constexpr uint64_t kBlendedBit = uint64_t(1) << 63;
constexpr uint64_t kSkinnedBit = uint64_t(1) << 62;
// Posed limbs reach outside the bind-pose bounds (arms raised in the win clip).
constexpr float kPoseReach = 1.4f;

// The square root is monotonic, so the largest length is the root of the largest square.
float maxScale(const glm::mat4& m) {
  const glm::vec3 x(m[0]), y(m[1]), z(m[2]);
  return std::sqrt(std::max({glm::dot(x, x), glm::dot(y, y), glm::dot(z, z)}));
}

// Before `b` in the plan: opaque first by key, blended far to near; the draw's place in its
// list breaks ties, so the order is total.
bool drawsBefore(uint64_t aKey, float aDepth, uint32_t aIndex, uint64_t bKey, float bDepth, uint32_t bIndex) {
  const bool blendedA = aKey & kBlendedBit, blendedB = bKey & kBlendedBit;
  if (blendedA != blendedB) return !blendedA;
  if (blendedA && aDepth != bDepth) return aDepth > bDepth;
  if (aKey != bKey) return aKey < bKey;
  return aIndex < bIndex;
}

// Colour is left out because it travels with each instance, so materials that differ only in
// colour can share a batch.
bool sameState(const Material& a, const Material& b) {
  return a.texture == b.texture && a.textureScale == b.textureScale && a.vertexColors == b.vertexColors &&
         a.unlit == b.unlit && a.blend == b.blend;
}
}  // namespace

FramePlanner::FramePlanner(const MeshLibrary& meshes, const FontAtlas& font) : meshes_(meshes), font_(font) {
  // Slots for a level's labels from the start, so that a label first shown mid-level lays out
  // into storage that is already there.
  constexpr std::size_t kLabelSlots = 48;
  constexpr std::size_t kGlyphsPerLabel = 24;
  texts_.resize(kLabelSlots);
  for (LaidOutText& t : texts_) {
    t.text.reserve(kGlyphsPerLabel);
    t.glyphs.reserve(kGlyphsPerLabel);
  }
}

void FramePlanner::refreshStates() {
  const MaterialLibrary& materials = *materials_;
  if (statesOf_ == materials_ && states_.size() == materials.size()) return;
  statesOf_ = materials_;
  states_.assign(materials.size(), 0);
  stateKeys_.assign(materials.size(), 0);
  for (size_t i = 0; i < materials.size(); ++i) {
    states_[i] = int(i);
    for (size_t j = 0; j < i; ++j) {
      if (sameState(materials.get(int(i)), materials.get(int(j)))) {
        states_[i] = states_[j];
        break;
      }
    }
    const bool blended = materials.get(int(i)).blend != BlendMode::Opaque;
    stateKeys_[i] = (blended ? kBlendedBit : 0) | uint64_t(uint32_t(states_[i]));
  }
}

void FramePlanner::plan(const DrawList& list, FramePlan& out) {
  assert(list.materials && "a draw list names its material library");
  reserveRoom(out);
  // Has to be set before collect, since stateOf and the blend test read it.
  materials_ = list.materials;
  // Advanced before any text is laid out, because unitGlyphs judges the age of its slots by it.
  ++planCount_;
  posedRows_.clear();
  out.instances.clear();
  out.batches.clear();
  out.indirect.clear();
  out.palette.clear();
  out.paletteRows = 0;
  out.particles.clear();
  out.textVertices.clear();
  out.stats = {};
  collect(list, out);
  emit(list, out);
  collectIndirect(list, out);
  // Particles pass through in list order, neither culled nor sorted.
  for (const ParticleDraw& p : list.particles)
    out.particles.push_back({glm::vec4(p.position, p.size), p.color, {p.rotation, float(p.shape), 0, 0}});
  layoutTexts(list, out);
  countStats(list, out);
}

void FramePlanner::collect(const DrawList& list, FramePlan& out) {
  items_.clear();
  refreshStates();
  const Frustum frustum(list.camera.viewProjection());
  auto consider = [&](int mesh, int material, const glm::mat4& model, uint32_t index, bool skinned) {
    const MeshData& data = meshes_.get(mesh);
    const glm::vec3 center = glm::vec3(model * glm::vec4(data.bounds.center(), 1.0f));
    const float radius = data.bounds.radius() * maxScale(model) * (skinned ? kPoseReach : 1.0f);
    if (!frustum.intersectsSphere(center, radius)) {
      ++out.stats.culled;
      return;
    }
    const uint64_t key = stateKeys_[size_t(material)] | (skinned ? kSkinnedBit : 0) | (uint64_t(mesh) << 32);
    // Only blended draws are ordered by depth.
    const float depth = key & kBlendedBit ? glm::distance(center, list.camera.position) : 0.0f;
    const uint32_t id = skinned ? uint32_t(list.meshes.size()) + index : index;
    items_.push_back({key, depth, index, id, skinned});
  };
  for (uint32_t i = 0; i < list.meshes.size(); ++i) {
    const MeshDraw& d = list.meshes[i];
    consider(d.mesh, d.material, d.model, i, false);
  }
  for (uint32_t i = 0; i < list.skinned.size(); ++i) {
    const SkinnedDraw& d = list.skinned[i];
    assert(meshes_.get(d.mesh).skeleton && "a skinned draw needs a mesh with a skeleton");
    consider(d.mesh, d.material, d.model, i, true);
  }
  sortItems(list);
}

// The draws come in much the same order every frame, so last frame's order is the starting
// point: the draws still there in that order, then the new ones, then an insertion sort that
// only has the few that moved to place. The comparison is a total order, so the result is the
// one any sort would give.
void FramePlanner::sortItems(const DrawList& list) {
  const size_t n = items_.size();
  slotOf_.assign(list.meshes.size() + list.skinned.size(), kNoSlot);
  for (size_t i = 0; i < n; ++i) slotOf_[items_[i].id] = uint32_t(i);
  sorted_.resize(n);
  Item* next = sorted_.data();
  for (const uint32_t id : lastOrder_) {
    if (id >= slotOf_.size() || slotOf_[id] == kNoSlot) continue;
    *next++ = items_[slotOf_[id]];
    slotOf_[id] = kNoSlot;
  }
  for (const Item& item : items_)
    if (slotOf_[item.id] != kNoSlot) *next++ = item;
  auto before = [](const Item& a, const Item& b) { return drawsBefore(a.key, a.depth, a.index, b.key, b.depth, b.index); };
  // A first frame or a new scene starts far from sorted: past a few moves per draw, a full sort.
  size_t movesLeft = 8 * n + 64;
  Item* items = sorted_.data();
  for (size_t i = 1; i < n && movesLeft > 0; ++i) {
    const Item moving = items[i];
    size_t j = i;
    for (; j > 0 && before(moving, items[j - 1]) && movesLeft > 0; --j, --movesLeft) items[j] = items[j - 1];
    items[j] = moving;
  }
  if (movesLeft == 0) std::sort(sorted_.begin(), sorted_.end(), before);
  items_.swap(sorted_);
  lastOrder_.resize(n);
  for (size_t i = 0; i < n; ++i) lastOrder_[i] = items_[i].id;
}

void FramePlanner::emit(const DrawList& list, FramePlan& out) {
  out.firstBlendedBatch = 0;
  uint64_t previousKey = 0;
  for (const Item& item : items_) {
    const int mesh = item.skinned ? list.skinned[item.index].mesh : list.meshes[item.index].mesh;
    const int material = item.skinned ? list.skinned[item.index].material : list.meshes[item.index].material;
    // A batch is a run of equal keys. Among blended draws a key can return after another one, and
    // then opens a further batch to preserve the depth order.
    if (out.batches.empty() || item.key != previousKey) {
      out.batches.push_back({mesh, material, uint32_t(out.instances.size()), 0, item.skinned});
      // Ends up one past the last opaque batch: 3 for three opaque batches followed by two
      // blended, 0 when all are blended.
      if (!(item.key & kBlendedBit)) out.firstBlendedBatch = out.batches.size();
      previousKey = item.key;
    }
    ++out.batches.back().instanceCount;
    if (item.skinned) {
      const SkinnedDraw& d = list.skinned[item.index];
      const int row = paletteRowFor(meshes_.get(mesh), d.pose, out);
      out.instances.push_back({d.model, materials_->get(material).color * d.tint, {float(row), 0, 0, 0}});
    } else {
      const MeshDraw& d = list.meshes[item.index];
      out.instances.push_back({d.model, materials_->get(material).color * d.tint, glm::vec4(0.0f)});
    }
  }
}

static bool samePose(const PoseBlend& a, const PoseBlend& b) {
  return a.from == b.from && a.fromPhase == b.fromPhase && a.to == b.to && a.toPhase == b.toPhase &&
         a.weight == b.weight && a.bindPose == b.bindPose;
}

// Finds or adds the palette row for a skeleton and pose, so characters in exactly the same pose
// share one. Phases are compared exactly; the slightest difference takes a new row.
int FramePlanner::paletteRowFor(const MeshData& mesh, const PoseBlend& pose, FramePlan& out) {
  for (const PosedRow& r : posedRows_)
    if (r.skeleton == mesh.skeleton && samePose(r.pose, pose)) return r.row;
  const int row = out.paletteRows;
  // Without posing, rows are still numbered the same way but no matrices are written.
  // appendPalette advances paletteRows itself, so only the other branch does it here.
  if (posing_) {
    appendPalette(mesh, pose, out);
  } else {
    ++out.paletteRows;
  }
  posedRows_.push_back({mesh.skeleton, pose, row});
  return row;
}

void FramePlanner::collectIndirect(const DrawList& list, FramePlan& out) {
  const Frustum frustum(list.camera.viewProjection());
  for (uint32_t i = 0; i < list.indirect.size(); ++i) {
    const IndirectDraw& d = list.indirect[i];
    // The arguments are five 32-bit values, of which the first four are used; a shorter buffer is
    // skipped before it is read.
    if (!d.arguments || !d.positions || d.arguments->sizeBytes() < 5 * sizeof(uint32_t)) continue;
    const std::span<const uint32_t> args = d.arguments->elements<uint32_t>();
    IndirectBatch b{i, args[0], args[1], args[2], int32_t(args[3])};
    // Never read past the positions the buffer holds, whatever the arguments say.
    b.instanceCount = uint32_t(std::min<size_t>(b.instanceCount, d.positions->count()));
    if (b.indexCount == 0 || b.instanceCount == 0) continue;
    const MeshData& mesh = meshes_.get(d.mesh);
    // Added in 64 bits, as a 32-bit sum could wrap round and pass the test.
    if (uint64_t(b.firstIndex) + b.indexCount > mesh.indices.size()) continue;
    // Half the box's diagonal is the radius of the sphere around it: size (2, 2, 1) gives 1.5.
    if (!frustum.intersectsSphere(d.boundsCenter, glm::length(d.boundsSize) * 0.5f)) {
      ++out.stats.culled;
      continue;
    }
    out.indirect.push_back(b);
  }
}

// At either end of the weight only one clip is sampled, which saves the other sample and the
// blend.
void FramePlanner::appendPalette(const MeshData& mesh, const PoseBlend& pose, FramePlan& out) {
  const SkeletonPose posed = pose.bindPose         ? SkeletonPose{}
                             : pose.weight >= 1.0f ? sampleClip(pose.to, pose.toPhase)
                             : pose.weight <= 0.0f ? sampleClip(pose.from, pose.fromPhase)
                                                   : blendPoses(sampleClip(pose.from, pose.fromPhase),
                                                                sampleClip(pose.to, pose.toPhase), pose.weight);
  std::array<glm::mat4, kMaxBones> skin;
  // Bones the skeleton lacks stay identity, and each palette row has the same length of kMaxBones
  // matrices.
  skin.fill(glm::mat4(1.0f));
  computeSkinMatrices(*mesh.skeleton, posed, skin.data());
  // Stores the top three rows of each matrix, as the fourth of an affine one is always 0, 0, 0, 1.
  // Bone b of palette row r therefore starts at (r * kMaxBones + b) * 3.
  for (const glm::mat4& m : skin)
    for (int row = 0; row < 3; ++row) out.palette.push_back({m[0][row], m[1][row], m[2][row], m[3][row]});
  ++out.paletteRows;
}

// Room for a level's busiest frame, made at the first plan: no later frame grows the lists.
void FramePlanner::reserveRoom(FramePlan& out) {
  if (out.instances.capacity() > 0) return;
  constexpr std::size_t kDraws = 2048;
  constexpr std::size_t kPaletteRows = 64;
  out.instances.reserve(kDraws);
  out.batches.reserve(kDraws / 4);
  out.indirect.reserve(64);
  out.palette.reserve(kPaletteRows * kMaxBones * 3);
  out.particles.reserve(4 * kDraws);
  out.textVertices.reserve(4 * kDraws);
  items_.reserve(kDraws);
  sorted_.reserve(kDraws);
  lastOrder_.reserve(kDraws);
  slotOf_.reserve(2 * kDraws);
  posedRows_.reserve(kPaletteRows);
  states_.reserve(256);
  stateKeys_.reserve(256);
}

void FramePlanner::layoutTexts(const DrawList& list, FramePlan& out) {
  if (!font_.valid()) return;
  for (const TextDraw& t : list.texts) {
    const std::vector<GlyphQuad>& glyphs = unitGlyphs(t.text, t.align);
    if (glyphs.empty()) continue;
    if (t.backing.a > 0.0f) {
      float left = glyphs.front().min.x, right = glyphs.front().max.x;
      for (const GlyphQuad& g : glyphs) left = std::min(left, g.min.x), right = std::max(right, g.max.x);
      appendBacking(t, left * t.size, right * t.size, out);
    }
    // Centre the capitals on the origin: their height is about 0.72 em.
    const float lift = -0.36f * t.size;
    for (const GlyphQuad& unit : glyphs) {
      const GlyphQuad g{unit.min * t.size, unit.max * t.size, unit.uvMin, unit.uvMax};
      const glm::vec2 corners[4] = {g.min, {g.max.x, g.min.y}, g.max, {g.min.x, g.max.y}};
      const glm::vec2 uvs[4] = {g.uvMin, {g.uvMax.x, g.uvMin.y}, g.uvMax, {g.uvMin.x, g.uvMax.y}};
      glm::vec3 placed[4];  // each corner once: two serve both triangles
      for (int i = 0; i < 4; ++i) placed[i] = glm::vec3(t.model * glm::vec4(corners[i].x, corners[i].y + lift, 0.0f, 1.0f));
      for (int i : {0, 1, 2, 0, 2, 3}) out.textVertices.push_back({placed[i], uvs[i], t.color, t.outline});
    }
    out.stats.glyphs += int(glyphs.size());
  }
}

// Returns the cached layout for this text and alignment, or lays it out in the idle slot unused
// for longest.
const std::vector<GlyphQuad>& FramePlanner::unitGlyphs(std::string_view text, TextAlign align) {
  LaidOutText* reusable = nullptr;
  for (LaidOutText& t : texts_) {
    if (t.align == align && t.text == text) {
      t.lastUsed = planCount_;
      return t.glyphs;
    }
    // A slot used in this plan or the one before is spared, since its label is probably still on
    // show: in plan 10, last use in plan 9 keeps it and plan 8 frees it. Slots without text are
    // free.
    const bool idle = t.lastUsed + 1 < planCount_ || t.text.empty();
    if (idle && (!reusable || t.lastUsed < reusable->lastUsed)) reusable = &t;
  }
  if (!reusable) reusable = &texts_.emplace_back();
  reusable->text.assign(text);
  reusable->align = align;
  reusable->lastUsed = planCount_;
  reusable->glyphs.clear();
  font_.layout(text, 1.0f, align, reusable->glyphs);
  return reusable->glyphs;
}

// A stadium around the capitals, as a fan whose v falls from 1 at the centre to 0 on the rim:
// the shader turns that ramp into a one-pixel soft edge at any distance.
namespace {
constexpr int kCapSteps = 10;
constexpr int kRimPoints = 2 * (kCapSteps + 1) + 1;
struct RimPoint {
  bool rightCap;
  float cos, sin;
};
// The rim's angles are the same for every backing: their sines and cosines are worked out once.
const std::array<RimPoint, kRimPoints>& rimPoints() {
  static const std::array<RimPoint, kRimPoints> points = [] {
    std::array<RimPoint, kRimPoints> p{};
    for (int i = 0; i < kRimPoints; ++i) {
      // Right cap from the bottom to the top, then the left cap from the top to the bottom.
      const int step = i % (kCapSteps + 1);
      const bool rightCap = (i / (kCapSteps + 1)) % 2 == 0;
      const float angle =
          -glm::half_pi<float>() + glm::pi<float>() * (float(step) / kCapSteps + (rightCap ? 0.0f : 1.0f));
      p[size_t(i)] = {rightCap, std::cos(angle), std::sin(angle)};
    }
    return p;
  }();
  return points;
}
}  // namespace

void FramePlanner::appendBacking(const TextDraw& t, float left, float right, FramePlan& out) {
  const float radius = 0.62f * t.size;
  const float centre = (left + right) * 0.5f;
  const float half = std::max((right - left) * 0.5f + 0.3f * t.size - radius, 0.0f);
  const glm::vec3 middle = glm::vec3(t.model * glm::vec4(centre, 0.0f, 0.0f, 1.0f));
  glm::vec3 previous{0.0f};
  const std::array<RimPoint, kRimPoints>& points = rimPoints();
  for (int i = 0; i < kRimPoints; ++i) {
    const RimPoint& point = points[size_t(i)];
    const float x = centre + (point.rightCap ? half : -half) + radius * point.cos;
    const glm::vec3 rim = glm::vec3(t.model * glm::vec4(x, radius * point.sin, 0.0f, 1.0f));
    if (i > 0) {
      out.textVertices.push_back({middle, {-1.0f, 1.0f}, t.backing, glm::vec4(0.0f)});
      out.textVertices.push_back({previous, {-1.0f, 0.0f}, t.backing, glm::vec4(0.0f)});
      out.textVertices.push_back({rim, {-1.0f, 0.0f}, t.backing, glm::vec4(0.0f)});
    }
    previous = rim;
  }
}

// Runs after layoutTexts, whose glyph count it adds to, and after the lists it measures are
// complete.
void FramePlanner::countStats(const DrawList& list, FramePlan& out) {
  RenderStats& s = out.stats;
  s.drawCalls = 1;  // sky
  s.triangles = 1;
  for (const DrawBatch& b : out.batches) {
    ++s.drawCalls;
    // Widened before multiplying, so many instances of a large mesh do not overflow.
    s.triangles += int64_t(meshes_.get(b.mesh).triangleCount()) * b.instanceCount;
    s.instances += int(b.instanceCount);
  }
  for (const IndirectBatch& b : out.indirect) {
    ++s.drawCalls;
    s.triangles += int64_t(b.indexCount / 3) * b.instanceCount;
    s.instances += int(b.instanceCount);
  }
  s.particles = int(out.particles.size());
  if (!out.particles.empty()) {
    ++s.drawCalls;
    s.triangles += int64_t(out.particles.size()) * 2;
  }
  if (!out.textVertices.empty()) {
    ++s.drawCalls;
    s.triangles += int64_t(out.textVertices.size() / 3);
  }
  for (const UiCommand& c : list.ui.commands()) {
    if (c.vertexCount == 0) continue;
    ++s.drawCalls;
    s.triangles += c.vertexCount / 3;
  }
  int textVertices = 0;
  for (const UiVertex& v : list.ui.vertices()) textVertices += v.shape.x == float(UiShape::Text) ? 1 : 0;
  // Each UI glyph is counted as two triangles, so six text vertices make one.
  s.glyphs += textVertices / 6;
}

}  // namespace platform
