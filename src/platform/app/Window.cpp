/*
 * Opens an SDL window with a current OpenGL context and releases both with the Window object.
 * open() first settles which video driver SDL may use, from the environment and the options, then
 * starts SDL video, makes the window and tries context versions in turn. A step that fails comes
 * back as an Error with a message.
 */
#include "platform/app/Window.h"

#include <SDL2/SDL.h>

#include <cstdlib>

#include "platform/gl/GlInfo.h"

namespace platform {
namespace {
// SDL reads these attributes when it creates the context, so they are set first. A failed try
// leaves nothing behind that matters: the next one overwrites all three.
bool tryContext(SDL_Window* window, int profile, int major, int minor, SDL_GLContext& out) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
  out = SDL_GL_CreateContext(window);
  return out != nullptr;
}
}  // namespace

bool displayAvailable() {
#ifdef __EMSCRIPTEN__
  return true;  // the page's canvas
#else
  // A variable set to the empty string counts as no display.
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
#endif
}

#ifndef __EMSCRIPTEN__
namespace {
// The display the environment names, for messages: ":99", "wayland-0".
std::string namedDisplay() {
  const char* x = std::getenv("DISPLAY");
  if (x && *x) return std::string("DISPLAY=") + x;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return std::string("WAYLAND_DISPLAY=") + (wayland ? wayland : "");
}
}  // namespace
#endif

Result<std::unique_ptr<Window>> Window::open(const WindowOptions& options) {
#ifndef __EMSCRIPTEN__
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool driverAsked = asked && *asked;
  // The final 0 keeps a value already in the environment. SDL reads the variable during
  // SDL_InitSubSystem, so it must be set before that.
  if (!displayAvailable()) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // Only the drivers of the display the environment names: SDL would otherwise go on to the others
  // (whose libraries write their own errors) and end on one that shows nothing.
  if (displayAvailable() && !driverAsked && !options.offscreen) {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool hasX = x && *x;
    // With both displays named, Wayland is tried first and X11 second.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland && *wayland ? (hasX ? "wayland,x11" : "wayland") : "x11");
  }
#endif
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
#ifndef __EMSCRIPTEN__
    if (displayAvailable() && !driverAsked) {
      return Error{"the display " + namedDisplay() + " cannot be opened (" + SDL_GetError() + ")"};
    }
#endif
    return Error{std::string("SDL video: ") + SDL_GetError()};
  }
#ifndef __EMSCRIPTEN__
  // With the display unreachable SDL goes on to a driver that shows nothing; a window nobody
  // sees would run for ever.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (displayAvailable() && !driverAsked && !options.offscreen && (driver == "offscreen" || driver == "dummy")) {
    // No Window exists yet whose destructor would do this.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return Error{"the display " + namedDisplay() + " cannot be opened (no X or Wayland server answers there)"};
  }
#endif
  // From here on an early return destroys w, which undoes whatever part was made.
  std::unique_ptr<Window> w(new Window());
  // These two shape the window's pixel format, so they come before SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.offscreen) flags |= SDL_WINDOW_HIDDEN;
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.size.x,
                                options.size.y, flags);
  if (!w->window_) {
    return Error{std::string("SDL window: ") + SDL_GetError()};
  }
  SDL_GLContext context = nullptr;
#ifdef __EMSCRIPTEN__
  // WebGL 2 is GLES 3.0; the browser paces the frames itself.
  const bool made = tryContext(w->window_, SDL_GL_CONTEXT_PROFILE_ES, 3, 0, context);
#else
  const bool made = tryContext(w->window_, SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, context) ||
                    tryContext(w->window_, SDL_GL_CONTEXT_PROFILE_ES, 3, 0, context);
#endif
  if (!made) {
    return Error{std::string("no OpenGL 3.3 or OpenGL ES 3.0 context (") + SDL_GetError() + ")"};
  }
  w->context_ = context;
  SDL_GL_MakeCurrent(w->window_, context);
#ifndef __EMSCRIPTEN__
  // -1 asks for adaptive vsync, which shows a late frame at once; where the driver refuses it,
  // plain vsync is used.
  if (options.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  if (!options.vsync) SDL_GL_SetSwapInterval(0);
#endif
  return w;
}

// The context goes before its window, and SDL video last. Null members mean open() failed halfway.
Window::~Window() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Pixels, not window units: on a high-DPI display scaled by 2, a 720x1280 window can give
// 1440x2560.
glm::ivec2 Window::drawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

std::string Window::describeContext() const { return gl::describeContext(); }

}  // namespace platform
