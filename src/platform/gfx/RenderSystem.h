#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/gfx/Material.h"
#include "platform/gfx/RenderBackend.h"

namespace platform {

class Renderer;
class Camera;
class CameraFollow;
class DirectionalLight;

// Turns the world into one DrawList per frame at the render point of the frame and hands it
// to the back end: the null renderer headless (it only counts), the GL renderer in a window.
// Renderers register while enabled; lists and buffers are reused, so a steady frame does not
// allocate. It owns the world's material library (the content's materials.json); renderers,
// checks and game components look names up there.
class RenderSystem : public WorldSystem {
 public:
  // Without a back end, the null renderer; without a content root, the current content's.
  explicit RenderSystem(World& world, std::unique_ptr<RenderBackend> backend = nullptr,
                        const std::filesystem::path& contentRoot = {});

  void render(World& world) override;
  void sceneUnloading(World&) override;

  void setBackend(std::unique_ptr<RenderBackend> backend) { backend_ = std::move(backend); }
  RenderBackend& backend() const { return *backend_; }
  MaterialLibrary& materials() { return materials_; }
  const MaterialLibrary& materials() const { return materials_; }
  // Frame size in pixels; the UI and the camera's aspect follow it.
  void setViewport(glm::ivec2 size) { viewport_ = size; }
  glm::ivec2 viewport() const { return viewport_; }

  const DrawList& drawList() const { return list_; }
  const RenderStats& stats() const { return backend_->stats(); }
  // Where a world point appears in the last frame (pixels, origin top-left).
  std::optional<Vec2> worldToScreen(Vec3 world) const;

  // Queues copies of a sub-mesh for this frame's render, one per element of `positions`, as
  // many as `arguments` says (see IndirectDraw). Both buffers must live until the render.
  void drawMeshInstancedIndirect(int mesh, int subMesh, int material, const Vec3& boundsCenter, const Vec3& boundsSize,
                                 const GpuBuffer& arguments, const GpuBuffer& positions);
  // Drops queued draws that name `buffer`: call before releasing a buffer that may be queued.
  void forgetBuffer(const GpuBuffer& buffer);

  void add(Renderer* renderer);
  void remove(Renderer* renderer);
  size_t rendererCount() const { return renderers_.size(); }

 private:
  template <class T>
  T* cached(World& world, Ref<T>& slot);
  void placeCamera(World& world);
  void collectRenderers(float time);
  void addShadow(const Mat4& model);

  MaterialLibrary materials_;
  std::unique_ptr<RenderBackend> backend_;
  std::vector<Renderer*> renderers_;
  std::vector<IndirectDraw> queuedIndirect_;
  DrawList list_;
  glm::ivec2 viewport_{720, 1280};
  Ref<Camera> camera_;
  Ref<CameraFollow> follow_;
  Ref<DirectionalLight> light_;
  uint64_t nextSearchFrame_ = 0;
  int shadowMesh_ = -1;
  int shadowMaterial_ = -1;
};

}  // namespace platform
