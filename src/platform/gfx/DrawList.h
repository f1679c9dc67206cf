#pragma once
#include <glm/glm.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/gfx/Humanoid.h"
#include "platform/gfx/FontAtlas.h"
#include "platform/gfx/UiBatch.h"

namespace platform {

struct CameraView {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  glm::vec3 position{0.0f};
  glm::ivec2 viewport{720, 1280};
  glm::mat4 viewProjection() const { return projection * view; }
};

struct Environment {
  glm::vec3 lightDirection = glm::normalize(glm::vec3(-0.35f, -1.0f, 0.45f));  // the way the light travels
  glm::vec3 lightColor{1.0f, 0.97f, 0.92f};
  glm::vec3 ambient{0.52f, 0.56f, 0.68f};
  glm::vec3 skyTop{0.24f, 0.62f, 1.0f};
  glm::vec3 skyHorizon{0.72f, 0.9f, 1.0f};
  glm::vec3 fogColor{0.72f, 0.9f, 1.0f};
  float fogStart = 45.0f;
  float fogEnd = 140.0f;
};

struct MeshDraw {
  int mesh = 0;
  int material = 0;
  glm::mat4 model{1.0f};
  glm::vec4 tint{1.0f};
};

// Two clip samples cross-faded: `weight` is the share of `to`.
struct PoseBlend {
  Clip from = Clip::Idle;
  float fromPhase = 0.0f;
  Clip to = Clip::Idle;
  float toPhase = 0.0f;
  float weight = 1.0f;
  bool bindPose = false;  // unanimated: the clips are not sampled
};

struct SkinnedDraw {
  int mesh = 0;
  int material = 0;
  glm::mat4 model{1.0f};
  glm::vec4 tint{1.0f};
  PoseBlend pose;
};

enum class SpriteShape : uint8_t { Disc, Square };

struct ParticleDraw {
  glm::vec3 position{0.0f};
  float size = 0.1f;
  glm::vec4 color{1.0f};
  float rotation = 0.0f;
  SpriteShape shape = SpriteShape::Disc;
};

// Text lying in the model's xy plane, read from -z (the side a camera behind it sees).
struct TextDraw {
  std::string_view text;  // must outlive the frame's render
  glm::mat4 model{1.0f};
  float size = 1.0f;  // em size in world units
  glm::vec4 color{1.0f};
  glm::vec4 outline{0.0f, 0.0f, 0.0f, 0.85f};
  TextAlign align = TextAlign::Center;
  glm::vec4 backing{0.0f};  // a pill behind the text; none while transparent
};

class GpuBuffer;
class MaterialLibrary;

// Copies of one sub-mesh, as many as the arguments buffer says, each placed by one float4 of
// `positions` (xyz offset from the world origin, w scale; the shader reads it as
// "positionBuffer"). Culled as a whole by `bounds` (world space).
struct IndirectDraw {
  int mesh = 0;
  int subMesh = 0;
  int material = 0;
  glm::vec3 boundsCenter{0.0f};
  glm::vec3 boundsSize{0.0f};
  const GpuBuffer* positions = nullptr;
  const GpuBuffer* arguments = nullptr;
};

// Everything one frame draws. Filled by the render system, consumed by a renderer; reused from
// frame to frame so a steady frame allocates nothing.
struct DrawList {
  // What the draws' material ids name: the render system's library.
  const MaterialLibrary* materials = nullptr;
  CameraView camera;
  Environment environment;
  std::vector<MeshDraw> meshes;
  std::vector<SkinnedDraw> skinned;
  std::vector<IndirectDraw> indirect;
  std::vector<ParticleDraw> particles;
  std::vector<TextDraw> texts;
  UiBatch ui;

  void clear() {
    meshes.clear();
    skinned.clear();
    indirect.clear();
    particles.clear();
    texts.clear();
  }
};

class World;

// A world system that adds to the frame what the renderer does not own (particles, the UI's
// batch and 3D labels). The render system calls every source in system order, after the
// camera is placed and the renderers are collected, with the UI batch begun at the viewport.
class DrawSource {
 public:
  virtual ~DrawSource() = default;
  virtual void draw(World& world, DrawList& list) = 0;
};

}  // namespace platform
