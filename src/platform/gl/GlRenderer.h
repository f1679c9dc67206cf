#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/Material.h"
#include "platform/gfx/RenderBackend.h"
#include "platform/gl/Gl.h"

namespace platform {

// Forward renderer on GL 3.3 core / GLES 3.0. Draws each frame into its own framebuffer of the
// camera's viewport size, so a frame can be read back with or without a window. Needs a
// current context for its whole life.
class GlRenderer final : public RenderBackend {
 public:
  // Empty when a shader does not compile (one error logged).
  static std::unique_ptr<GlRenderer> create(const MeshLibrary& meshes = MeshLibrary::shared(),
                                            const FontAtlas& font = FontAtlas::shared());
  ~GlRenderer() override;

  void render(const DrawList& list) override;
  // render's two halves, so the CPU part can be measured alone: the plan and the GL calls that
  // draw it into the multisampled target, then the resolve into the frame read back or shown.
  void submit(const DrawList& list);
  void resolve();
  const RenderStats& stats() const override { return plan_.stats; }

  // The last frame's framebuffer stays bound for drawing until present(), so an overlay can
  // draw on top of it.
  void bindFrameTarget();
  // Copies the last frame into the window's back buffer, letterboxed.
  void present(glm::ivec2 windowSize);
  // Indirect draws read copy positions from a storage buffer (GL 4.3 / GLES 3.1) unless the
  // context lacks them or instanced attributes (the GLES 3.0 path) are preferred.
  bool usesStorageBuffers() const;
  void preferInstancedAttributes(bool prefer);
  // The last frame as RGBA rows, top row first.
  Bitmap readPixels();

 private:
  struct Impl;
  GlRenderer(std::unique_ptr<Impl> impl, const MeshLibrary& meshes, const FontAtlas& font);

  std::unique_ptr<Impl> impl_;
  FramePlanner planner_;
  FramePlan plan_;
};

}  // namespace platform
