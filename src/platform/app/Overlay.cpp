/*
 * Runs Dear ImGui on top of the window's SDL and GL contexts. Events go in through handle, and
 * each draw builds and renders one complete ImGui frame from the developer controls, the player's
 * notice and the frame figures, whichever are given. Everything works on ImGui's global current
 * context, which the constructor creates and the destructor destroys.
 */
#include "platform/app/Overlay.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <cstdio>

#include "platform/app/Window.h"
#include "platform/gl/GlInfo.h"
#include "platform/ui/ImmediateGui.h"

namespace platform {

Overlay::Overlay(Window& window) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  // Without a file name ImGui neither loads nor saves window layouts on disk.
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(window.sdl(), window.glContext());
  ImGui_ImplOpenGL3_Init(gl::glslVersion());
}

// Undoes the constructor in reverse: the back ends keep their state in the ImGui context, and the
// GL one deletes GL objects, so the window's GL context must still exist here.
Overlay::~Overlay() {
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

bool Overlay::handle(const SDL_Event& event) {
  ImGui_ImplSDL2_ProcessEvent(&event);
  const ImGuiIO& io = ImGui::GetIO();
  // ImGui sees every event, but only mouse buttons can be withheld from the game; motion and keys
  // return false. WantCaptureMouse dates from the latest NewFrame, so it reflects the windows
  // drawn before this click.
  return (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) && io.WantCaptureMouse;
}

namespace {
// Each widget sits in its own borderless window at its rectangle, so clicks elsewhere still
// reach the game.
class ImGuiControls final : public ImmediateGui {
 public:
  void label(const GuiRect& rect, std::string_view text) override {
    // ImGui wants End after Begin even when Begin returns false, and end() also pops the styles.
    if (!begin(rect, false)) return end();
    // Centres the line: a height of 40 with 14 of text starts at 13. Text taller than the
    // rectangle starts at 0.
    ImGui::SetCursorPosY(std::max(0.0f, (rect.height - ImGui::GetTextLineHeight()) * 0.5f));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    end();
  }

  bool horizontalSlider(const GuiRect& rect, float& value, float min, float max) override {
    bool moved = false;
    if (begin(rect, true)) {
      // A slider is as tall as its font plus twice this padding, so it fills the rectangle: height
      // 40 and font 14 give 13, and 14 + 26 = 40.
      ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                          ImVec2(4.0f, std::max(0.0f, (rect.height - ImGui::GetFontSize()) * 0.5f)));
      ImGui::SetNextItemWidth(rect.width);
      // The slider works on a clamped copy, so merely showing an out-of-range value does not
      // change it.
      float shown = std::clamp(value, min, max);
      if (ImGui::SliderFloat("##slider", &shown, min, max, "%.0f")) {
        value = shown;
        moved = true;
      }
      ImGui::PopStyleVar();
    }
    end();
    return moved;
  }

 private:
  bool begin(const GuiRect& rect, bool interactive) {
    char id[24];
    // ImGui follows a drag by window id. Numbers restart with each pass, so a control keeps its id
    // only while the controls come in the same order. The longest int still fits the 24
    // characters.
    std::snprintf(id, sizeof(id), "##control%d", next_++);
    ImGui::SetNextWindowPos(ImVec2(rect.x, rect.y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(rect.width, rect.height), ImGuiCond_Always);
    // Begin reads these two styles, so they are pushed first; end() pops exactly two, so both
    // counts must change together.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                             ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoMove;
    if (!interactive) flags |= ImGuiWindowFlags_NoInputs;
    return ImGui::Begin(id, nullptr, flags);
  }
  void end() {
    ImGui::End();
    ImGui::PopStyleVar(2);
  }

  int next_ = 0;
};
}  // namespace

// A banner across the middle, between the title and the buttons, that takes no input.
static void drawNotice(std::string_view notice) {
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  // The 0.5 pivot puts the banner's centre, not its corner, at this point. Below, a height of 0
  // lets it grow with the wrapped text.
  ImGui::SetNextWindowPos(ImVec2(screen.x * 0.5f, screen.y * 0.45f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(screen.x * 0.9f, 0.0f), ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(0.85f);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                 ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_AlwaysAutoResize;
  if (ImGui::Begin("notice", nullptr, flags)) {
    // A screen 720 wide gives a scale of 1.8; at 400 or less it stays 1.
    ImGui::SetWindowFontScale(std::max(1.0f, screen.x / 400.0f));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(notice.data(), notice.data() + notice.size());
    ImGui::PopTextWrapPos();
  }
  ImGui::End();
}

void Overlay::draw(const OverlayFigures* figures, ImmediateGuiSystem* controls, std::string_view notice) {
  // Both back ends must go before ImGui::NewFrame, which uses the screen size, time and mouse they
  // supply.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  if (controls) {
    // Made anew for each pass, which restarts the window numbers at 0.
    ImGuiControls gui;
    controls->pass(gui);
  }
  if (!notice.empty()) drawNotice(notice);
  if (!figures) {
    // The open frame must be rendered even without figures, or the controls and the notice would
    // not appear.
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    return;
  }
  const OverlayFigures& f = *figures;
  ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(0.7f);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("frame", nullptr, flags)) {
    ImGui::Text("%.0f fps  %.2f ms", double(f.fps), double(f.frameMs));
    // Zero counts as timed; only a negative figure merges the two labels.
    if (f.physicsMs >= 0.0f) {
      ImGui::Text("update %.2f  physics %.2f  render %.2f ms", double(f.updateMs), double(f.physicsMs),
                  double(f.renderMs));
    } else {
      ImGui::Text("update+physics %.2f  render %.2f ms", double(f.updateMs), double(f.renderMs));
    }
    ImGui::Text("draw calls %d  triangles %lld", f.render.drawCalls, static_cast<long long>(f.render.triangles));
    ImGui::Text("instances %d  culled %d  particles %d", f.render.instances, f.render.culled, f.render.particles);
    ImGui::Text("objects %zu  runners %zu", f.objects, f.runners);
  }
  ImGui::End();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace platform
