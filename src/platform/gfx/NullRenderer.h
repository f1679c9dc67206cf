#pragma once
#include "platform/gfx/RenderBackend.h"

namespace platform {

class NullRenderer final : public RenderBackend {
 public:
  explicit NullRenderer(const MeshLibrary& meshes = MeshLibrary::shared(), const FontAtlas& font = FontAtlas::shared())
      : planner_(meshes, font) {
    planner_.setPosing(false);
  }
  // Computes the skin palettes too, for checks of what a drawing back end would upload.
  void setPosing(bool posing) { planner_.setPosing(posing); }

  void render(const DrawList& list) override { planner_.plan(list, plan_); }
  const RenderStats& stats() const override { return plan_.stats; }
  const FramePlan& lastPlan() const { return plan_; }

 private:
  FramePlanner planner_;
  FramePlan plan_;
};

}  // namespace platform
