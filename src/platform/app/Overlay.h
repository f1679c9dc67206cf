#pragma once
#include <cstddef>
#include <string_view>

#include "platform/gfx/FramePlan.h"

union SDL_Event;

namespace platform {

class Window;
class ImmediateGuiSystem;

struct OverlayFigures {
  float fps = 0.0f;
  float frameMs = 0.0f;
  float updateMs = 0.0f;    // the world's step without rendering
  float physicsMs = -1.0f;  // negative while the world does not time its physics steps
  float renderMs = 0.0f;
  RenderStats render;
  size_t objects = 0;
  size_t runners = 0;
};

// The debug overlay (Dear ImGui): frame figures in a corner window, and the immediate-mode
// pass of the world's developer controls. Draws into whatever framebuffer is bound.
class Overlay {
 public:
  explicit Overlay(Window& window);
  ~Overlay();
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

  // True when the overlay wants the event (a click on its window).
  bool handle(const SDL_Event& event);
  // One ImGui frame: the figures when given, then a pass over the controls when given, and a
  // notice for the player when not empty.
  void draw(const OverlayFigures* figures, ImmediateGuiSystem* controls, std::string_view notice = {});
};

}  // namespace platform
