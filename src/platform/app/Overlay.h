#pragma once
#include <cstddef>
#include <string_view>

#include "platform/gfx/FramePlan.h"

union SDL_Event;

namespace platform {

class Window;

struct OverlayFigures {
  float fps = 0.0f;
  float frameMs = 0.0f;
  float updateMs = 0.0f;  // the world's step without rendering
  float physicsMs = -1.0f;  // negative while the world does not time its physics steps
  float renderMs = 0.0f;
  RenderStats render;
  size_t objects = 0;
  size_t runners = 0;
};

// The debug overlay (Dear ImGui): frame figures in a corner window. Draws into whatever
// framebuffer is bound.
class Overlay {
 public:
  explicit Overlay(Window& window);
  ~Overlay();
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

  // True when the overlay wants the event (a click on its window).
  bool handle(const SDL_Event& event);
  // The figures when given, and a notice for the player when not empty, in one frame.
  void draw(const OverlayFigures* figures, std::string_view notice);
};

}  // namespace platform
