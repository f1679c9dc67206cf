#pragma once
#include <glm/glm.hpp>

#include <memory>
#include <string>

#include "platform/core/Result.h"

struct SDL_Window;

namespace platform {

struct WindowOptions {
  glm::ivec2 size{720, 1280};
  std::string title = "crowdrun";
  bool vsync = true;
  // No visible window: SDL's offscreen driver when there is no display, a hidden window else.
  bool offscreen = false;
};

// An SDL window with a current OpenGL 3.3 core context (GLES 3.0 where that is all there is).
// With no display, SDL's offscreen video driver (EGL) is chosen, so rendering and read-back
// work in CI.
class Window {
 public:
  // An error when no window or context can be made.
  static Result<std::unique_ptr<Window>> open(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* sdl() const { return window_; }
  void* glContext() const { return context_; }
  glm::ivec2 drawableSize() const;
  void swap();
  // Human-readable GL renderer and version, for the log.
  std::string describeContext() const;

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
};

// True when there is a display to open a visible window on.
bool displayAvailable();

}  // namespace platform
