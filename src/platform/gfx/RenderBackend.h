#pragma once
#include "platform/gfx/DrawList.h"
#include "platform/gfx/FramePlan.h"

namespace platform {

// Draws one DrawList per frame. Implementations: GlRenderer (a window or offscreen) and
// NullRenderer (headless: plans and counts, draws nothing).
class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual void render(const DrawList& list) = 0;
  // Figures of the last rendered frame.
  virtual const RenderStats& stats() const = 0;
};

}  // namespace platform
