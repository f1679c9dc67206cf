#include "platform/app/SdlApp.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include "platform/app/Control.h"
#include "platform/app/MainLoop.h"
#include "platform/app/Overlay.h"
#include "platform/app/WebBridge.h"
#include "platform/app/Window.h"
#include "platform/app/WindowModule.h"
#include "platform/core/Log.h"
#include "platform/core/Services.h"
#include "platform/gfx/NullRenderer.h"
#include "platform/gfx/Png.h"
#include "platform/gfx/RenderSystem.h"
#include "platform/gl/GlRenderer.h"
#include "platform/input/SdlInput.h"
#include "platform/store/Store.h"
#include "platform/ui/ImmediateGui.h"
#include "platform/ui/ImmediateGuiSystem.h"

namespace platform {
namespace {
// Screenshots step in fixed frames so the same command gives the same picture.
constexpr float kScreenshotFrame = 1.0f / 60.0f;
constexpr float kNoticeSeconds = 6.0f;
// Long enough to read a folder name.
constexpr float kReadNoticeSeconds = 12.0f;

using Clock = std::chrono::steady_clock;

float millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<float, std::milli>(Clock::now() - start).count();
}

// Times the render system's part of the frame from inside the world's step.
class TimedBackend final : public RenderBackend {
 public:
  explicit TimedBackend(std::unique_ptr<GlRenderer> gl) : gl_(std::move(gl)) {}
  void render(const DrawList& list) override {
    if (!drawing || skipping) return;
    const auto start = Clock::now();
    gl_->render(list);
    lastMs_ = millisecondsSince(start);
  }
  const RenderStats& stats() const override { return gl_->stats(); }
  GlRenderer& gl() { return *gl_; }
  float lastMs() const { return lastMs_; }
  // Off while frames are stepped for automation: only the loop's own frames reach the screen.
  bool drawing = true;
  // Frames before a screenshot's are stepped in full but not drawn: the same picture, far sooner.
  bool skipping = false;

 private:
  std::unique_ptr<GlRenderer> gl_;
  float lastMs_ = 0.0f;
};

RenderSystem& renderSystemOf(World& world) {
  if (auto* system = world.system<RenderSystem>()) return *system;
  return *world.addSystem<RenderSystem>(world);
}

struct Loop {
  World& world;
  const AppOptions& options;
  const AppHooks& hooks;
  Window& window;
  TimedBackend& backend;
  RenderSystem& renders;
  SdlInput input;
  std::optional<Overlay> overlay;
  bool showOverlay = false;
  bool focused = true;
  bool quit = false;
  float fps = 0.0f;
  std::string notice;
  float noticeSeconds = 0.0f;
  Clock::time_point last = Clock::now();
  float frameMs = 0.0f;
  int64_t frames = 0;
  int exitCode = 0;

  void pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (overlay && (showOverlay || controls()) && overlay->handle(e)) continue;
      if (e.type == SDL_QUIT) quit = true;
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focused = false;
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused = true;
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1 && !e.key.repeat) showOverlay = !showOverlay;
      input.handle(e);
#ifdef __EMSCRIPTEN__
      // A real press takes the input back from the page's control commands.
      const bool press = e.type == SDL_FINGERDOWN || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_KEYDOWN;
      if (press && !hooks.drivesInput) world.input().setSource(&input);
#endif
    }
  }

  // The player is told once, for a few seconds, that progress cannot be saved.
  void showNotice(const std::string& why) {
    const std::string text = "Progress cannot be saved. The game goes on and keeps trying.\n(" + why + ")";
    // A notice already up (the progress set aside) stays beside it.
    notice = notice.empty() ? text : notice + "\n" + text;
    noticeSeconds = std::max(noticeSeconds, kNoticeSeconds);
  }

  // Saved progress that was set aside: the player hears where it is kept.
  void showReadNotice(const std::string& what) {
    notice = what;
    noticeSeconds = kReadNoticeSeconds;
  }

  // The world's developer controls, while any component has some.
  ImmediateGuiSystem* controls() const {
    auto* gui = world.system<ImmediateGuiSystem>();
    return gui && !gui->empty() ? gui : nullptr;
  }

  void drawOverlay(float frameMs, float stepMs, float dt) {
    noticeSeconds = std::max(0.0f, noticeSeconds - dt);
    if (noticeSeconds == 0.0f) notice.clear();
    ImmediateGuiSystem* gui = controls();
    if (!showOverlay && !gui && notice.empty()) return;
    if (!overlay) overlay.emplace(window);
    if (!showOverlay) {
      backend.gl().bindFrameTarget();
      overlay->draw(nullptr, gui, notice);
      return;
    }
    OverlayFigures f;
    f.fps = fps;
    f.frameMs = frameMs;
    f.renderMs = backend.lastMs();
    f.updateMs = std::max(0.0f, stepMs - f.renderMs);
    f.render = backend.stats();
    f.objects = world.objectCount();
    f.runners = renders.drawList().skinned.size();
    backend.gl().bindFrameTarget();
    overlay->draw(&f, gui, notice);
  }

  bool screenshotDue() const {
    return !options.screenshot.empty() && int64_t(world.time().frameCount) >= options.atFrame;
  }

  int run() {
    Store* store = Services::of(world).hasStore() ? &Services::of(world).store() : nullptr;
    if (store && !store->readProblem().empty()) showReadNotice(store->readProblem());
    if (store && !store->saveProblem().empty()) showNotice(store->saveProblem());
    if (store) store->onSaveFailed = [this](const std::string& why) { showNotice(why); };
    if (store) store->onReadProblem = [this](const std::string& what) { showReadNotice(what); };
    // In the browser this returns at once: the page calls frame() once per animation frame.
    runMainLoop([this] { return frame(); });
    if (mainLoopContinues()) return 0;
    if (store) store->onSaveFailed = nullptr;
    if (store) store->onReadProblem = nullptr;
    return exitCode;
  }

  bool screenshotRun() const { return !options.screenshot.empty(); }

  // Whether the frame about to be stepped is one a screenshot run need not draw.
  bool skipsDrawing() const {
    return screenshotRun() && !options.drawEveryFrame && int64_t(world.time().frameCount) + 1 < options.atFrame;
  }

  void waitForFocus() {
#ifndef __EMSCRIPTEN__
    SDL_WaitEventTimeout(nullptr, 100);
#endif
    // In the browser a hidden page gets no animation frames at all.
  }

  // One frame of the loop; false when the run is over, with exitCode set.
  bool frame() {
    pollEvents();
    if (quit || world.quitRequested() || (hooks.finished && hooks.finished())) return false;
    if (options.frames >= 0 && frames >= options.frames && !screenshotRun()) return false;
    ++frames;
    const auto now = Clock::now();
    const float elapsed = std::chrono::duration<float>(now - last).count();
    last = now;
    if (!focused && !screenshotRun()) {
      // Paused: no game time passes while the player is away.
      waitForFocus();
      last = Clock::now();
      return true;
    }
    const glm::ivec2 size = window.drawableSize();
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window.sdl(), &ww, &wh);
    input.setSizes({float(ww), float(wh)}, glm::vec2(size));
    // Injected input (a self-driving game) reports the screen the frame is drawn at.
    if (hooks.drivesInput) world.input().injected().setScreenSize(glm::vec2(size));
    if (input.safeInsetsKnown()) world.input().injected().setSafeInsets(input.safeInsets());
    renders.setViewport(size);
    if (hooks.beforeFrame) hooks.beforeFrame(world);
    const float dt = screenshotRun() ? kScreenshotFrame : std::min(elapsed, Time::kMaxFrame);
    backend.skipping = skipsDrawing();
    const auto stepStart = Clock::now();
    world.step(dt);
    const float stepMs = millisecondsSince(stepStart);
    // The immediate-mode pass runs on skipped frames too: its windows settle over frames.
    drawOverlay(frameMs, stepMs, dt);
    if (screenshotDue()) {
      exitCode = writeScreenshot();
      return false;
    }
    if (backend.skipping) return true;
    backend.gl().present(size);
    window.swap();
    frameMs = millisecondsSince(now);
    fps = fps == 0.0f ? 1000.0f / std::max(frameMs, 0.01f) : fps * 0.95f + 0.05f * 1000.0f / std::max(frameMs, 0.01f);
#ifdef __EMSCRIPTEN__
    notifyFramePresented(world, stepMs - backend.lastMs(), backend.lastMs());
#endif
    return true;
  }

  int writeScreenshot() {
    if (!writePng(options.screenshot, backend.gl().readPixels())) return 1;
    char hash[24];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Control::hashWorld(world)));
    Log::info("screenshot: wrote " + options.screenshot + " at frame " + std::to_string(world.time().frameCount) +
              ", world hash " + hash);
    return 0;
  }
};
}  // namespace

int runWindowed(World& world, const AppOptions& options, const AppHooks& hooks) {
  const bool screenshot = !options.screenshot.empty();
  WindowOptions wo;
  wo.size = {options.windowWidth, options.windowHeight};
  if (!hooks.windowTitle.empty()) wo.title = hooks.windowTitle;
  wo.vsync = !screenshot;
  wo.offscreen = screenshot;
  auto opened = Window::open(wo);
  if (!opened) {
    Log::error("cannot open a window: " + opened.error() + "; run with --headless to play without one");
    return 1;
  }
  auto window = std::move(opened).value();
  Log::info("window: " + window->describeContext());
  auto gl = GlRenderer::create();
  if (!gl) return 1;
  RenderSystem& renders = renderSystemOf(world);
  auto timed = std::make_unique<TimedBackend>(std::move(gl));
  TimedBackend& backend = *timed;
  renders.setBackend(std::move(timed));
  int code = 0;
  {
    // On the heap: in the browser the frames outlive this function.
    auto loop = std::unique_ptr<Loop>(new Loop{
        world, options, hooks, *window, backend, renders, {}, {}, options.overlay, true, false, 0.0f, {}, 0.0f});
    // A game that drives itself through injected input would be masked by the window's input.
    if (!hooks.drivesInput) world.input().setSource(&loop->input);
#ifdef __EMSCRIPTEN__
    attachWebBridge(world, hooks.beforeFrame, [&backend](bool on) { backend.drawing = on; });
#endif
    code = loop->run();
    if (mainLoopContinues()) {
      keepForMainLoop(std::move(loop));
      keepForMainLoop(std::move(window));
      return code;
    }
    if (code == 0) code = world.quitStatus();
    world.input().setSource(nullptr);
  }
  // GL objects go while their context still exists.
  renders.setBackend(std::make_unique<NullRenderer>());
  return code;
}

const ModuleHeader* windowModuleTable() {
  static const WindowModule table{.runWindowed = runWindowed};
  return &table.header;
}

}  // namespace platform
