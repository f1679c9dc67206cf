/*
 * Draws the debug figures, a notice and the immediate-mode controls over the window's picture with
 * Dear ImGui. Overlay sets up the ImGui context and its SDL and OpenGL backends; handle() feeds
 * them events, and draw() builds and renders one whole ImGui frame. Within that frame
 * ImGuiControls turns ImmediateGui calls into ImGui widgets for the ImmediateGuiSystem. Everything
 * works on ImGui's current context, so it depends on the constructor having run.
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
#include "platform/ui/ImmediateGuiSystem.h"

namespace platform {

// The context must exist before its settings or the backends are touched, and the window must
// already have its GL context. A null IniFilename stops ImGui from saving window positions to a
// file.
Overlay::Overlay(Window& window) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(window.sdl(), window.glContext());
  ImGui_ImplOpenGL3_Init(gl::glslVersion());
}

// Undoes the constructor in reverse: the backends still use the context while they shut down.
Overlay::~Overlay() {
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

// ImGui sees each event passed in, but only mouse button events can be reported as taken; motion,
// wheel and keys return false. WantCaptureMouse dates from the latest NewFrame, not from this
// event.
bool Overlay::handle(const SDL_Event& event) {
  ImGui_ImplSDL2_ProcessEvent(&event);
  const ImGuiIO& io = ImGui::GetIO();
  return (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) && io.WantCaptureMouse;
}

namespace {
// Each widget sits in its own borderless window at its rectangle, so clicks elsewhere still
// reach the game.
class ImGuiControls final : public ImmediateGui {
 public:
  // Centres the text vertically: a height of 40 and a line of 16 start it at 12. end() runs even
  // when begin() returns false, because ImGui wants an End for each Begin.
  void label(const GuiRect& rect, std::string_view text) override {
    if (!begin(rect, false)) return end();
    ImGui::SetCursorPosY(std::max(0.0f, (rect.height - ImGui::GetTextLineHeight()) * 0.5f));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    end();
  }

  // Works on a clamped copy, so a value outside the range is shown at the nearest end but stays
  // unchanged until the user moves the slider.
  bool horizontalSlider(const GuiRect& rect, float& value, float min, float max) override {
    bool moved = false;
    if (begin(rect, true)) {
      // ImGui's frame is the font size plus twice this padding, so it fills the rectangle: height
      // 40 and font 14 give 13, and 14 + 26 = 40.
      ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                          ImVec2(4.0f, std::max(0.0f, (rect.height - ImGui::GetFontSize()) * 0.5f)));
      ImGui::SetNextItemWidth(rect.width);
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

  // The title is also the window's ImGui id, so two panels with one title would share a window.
  // endPanel must follow even when this returns false.
  bool beginPanel(std::string_view title, const GuiRect& rect) override {
    ImGui::SetNextWindowPos(ImVec2(rect.x, rect.y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(rect.width, rect.height), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.88f);
    const std::string name(title);
    const bool open = ImGui::Begin(name.c_str(), nullptr,
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing);
    // Applies to the current window, so it has to follow Begin. A display 1800 high doubles the
    // text; below 900 the scale stays 1.
    ImGui::SetWindowFontScale(std::max(1.0f, ImGui::GetIO().DisplaySize.y / 900.0f));
    ImGui::PushItemWidth(-FLT_MIN);
    return open;
  }
  void endPanel() override {
    ImGui::PopItemWidth();
    ImGui::End();
  }
  void beginList(std::string_view id, float height) override {
    ImGui::BeginChild(std::string(id).c_str(), ImVec2(0, height), true);
  }
  void endList() override { ImGui::EndChild(); }
  void text(std::string_view t) override { ImGui::TextUnformatted(t.data(), t.data() + t.size()); }
  void textColored(const GuiColor& c, std::string_view t) override {
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(c.r, c.g, c.b, c.a));
    ImGui::TextUnformatted(t.data(), t.data() + t.size());
    ImGui::PopStyleColor();
  }
  void separator() override { ImGui::Separator(); }
  void sameLine() override { ImGui::SameLine(); }
  bool button(std::string_view label) override { return ImGui::Button(std::string(label).c_str()); }
  bool selectable(std::string_view label, bool selected) override {
    return ImGui::Selectable(std::string(label).c_str(), selected);
  }
  // Refers to the widget drawn just before, so call it right after that one. While the widget is
  // held with the pointer off it, an upward drag gives -1 and a downward one 1. The reset keeps
  // the same movement from counting again next frame.
  int dragStep() override {
    if (!ImGui::IsItemActive() || ImGui::IsItemHovered()) return 0;
    const float dy = ImGui::GetMouseDragDelta(0).y;
    if (dy == 0.0f) return 0;
    ImGui::ResetMouseDragDelta();
    return dy < 0.0f ? -1 : 1;
  }
  bool checkbox(std::string_view label, bool& value) override {
    return ImGui::Checkbox(std::string(label).c_str(), &value);
  }
  bool inputInt(std::string_view label, int& value) override {
    // Edits a copy, so typing 120 does not store 1 and 12 in value on the way.
    int shown = value;
    ImGui::InputInt(std::string(label).c_str(), &shown);
    if (ImGui::IsItemDeactivatedAfterEdit() || (shown != value && !ImGui::IsItemActive())) {
      value = shown;
      return true;
    }
    return false;
  }
  bool inputFloat(std::string_view label, float& value) override {
    // Unlike inputInt this edits value itself, which may change before the true that marks the end
    // of the edit. Zero steps leave out the plus and minus buttons.
    ImGui::InputFloat(std::string(label).c_str(), &value, 0.0f, 0.0f, "%.3g");
    return ImGui::IsItemDeactivatedAfterEdit();
  }
  bool combo(std::string_view label, int& index, const std::vector<std::string>& items) override {
    // An index outside the list, such as -1, shows an empty preview.
    const char* preview = index >= 0 && index < int(items.size()) ? items[size_t(index)].c_str() : "";
    bool changed = false;
    if (ImGui::BeginCombo(std::string(label).c_str(), preview)) {
      for (int i = 0; i < int(items.size()); ++i) {
        if (ImGui::Selectable(items[size_t(i)].c_str(), i == index)) {
          index = i;
          changed = true;
        }
      }
      ImGui::EndCombo();
    }
    return changed;
  }
  bool slider(std::string_view label, float& value, float min, float max) override {
    return ImGui::SliderFloat(std::string(label).c_str(), &value, min, max, "%.2f");
  }
  void plot(std::string_view id, const std::vector<Series>& series, float top, float height) override {
    ImGui::PushID(std::string(id).c_str());
    // Taken before the invisible button, which reserves the area in the layout and moves the
    // cursor on.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::InvisibleButton("plot", ImVec2(width, height));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(origin, ImVec2(origin.x + width, origin.y + height), IM_COL32(20, 24, 32, 255));
    const float scale = top > 0.0f ? top : 1.0f;
    for (const auto& s : series) {
      const size_t n = s.median.size();
      if (n < 2) continue;
      // With width 200 and 5 samples, sample 1 lies 50 from the left. With scale 100 and height
      // 80, a value of 25 lies 60 below the top, as y grows downwards. The n < 2 check above keeps
      // n - 1 from being zero.
      auto at = [&](size_t i, float v) {
        return ImVec2(origin.x + width * float(i) / float(n - 1),
                      origin.y + height * (1.0f - std::clamp(v / scale, 0.0f, 1.0f)));
      };
      const ImU32 band = ImGui::GetColorU32(ImVec4(s.color.r, s.color.g, s.color.b, 0.22f));
      const ImU32 line = ImGui::GetColorU32(ImVec4(s.color.r, s.color.g, s.color.b, 1.0f));
      // The band needs a low and a high for each median, else it is left out. It is drawn first so
      // that the line lies on top.
      for (size_t i = 0; i + 1 < n && s.low.size() == n && s.high.size() == n; ++i) {
        draw->AddQuadFilled(at(i, s.high[i]), at(i + 1, s.high[i + 1]), at(i + 1, s.low[i + 1]), at(i, s.low[i]), band);
      }
      for (size_t i = 0; i + 1 < n; ++i) draw->AddLine(at(i, s.median[i]), at(i + 1, s.median[i + 1]), line, 2.0f);
    }
    char label[32];
    std::snprintf(label, sizeof label, "%.0f", double(scale));
    draw->AddText(ImVec2(origin.x + 3, origin.y + 2), IM_COL32(200, 200, 200, 255), label);
    ImGui::PopID();
  }
  void strip(std::string_view id, const std::vector<Cell>& cells, float height) override {
    ImGui::PushID(std::string(id).c_str());
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::InvisibleButton("strip", ImVec2(width, height));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float cell = cells.empty() ? width : width / float(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
      // A width of 300 with 6 cells gives steps of 50, drawn 49 wide to leave a gap. A caption
      // must then be narrower than 48 to be drawn.
      const ImVec2 a(origin.x + cell * float(i), origin.y), b(origin.x + cell * float(i + 1) - 1.0f, origin.y + height);
      const auto& c = cells[i].color;
      draw->AddRectFilled(a, b, ImGui::GetColorU32(ImVec4(c.r, c.g, c.b, c.a)));
      const ImVec2 size = ImGui::CalcTextSize(cells[i].caption.c_str());
      if (size.x < cell - 2.0f)
        draw->AddText(ImVec2(a.x + (cell - size.x) * 0.5f, a.y + (height - size.y) * 0.5f), IM_COL32(0, 0, 0, 255),
                      cells[i].caption.c_str());
    }
    ImGui::PopID();
  }
  GuiRect screen() override {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    return {0.0f, 0.0f, size.x, size.y};
  }
  bool pointerOverPanel() override { return ImGui::GetIO().WantCaptureMouse; }

 private:
  // The two style values are pushed before Begin, which reads them; end() pops both, so it must
  // follow whatever this returns.
  bool begin(const GuiRect& rect, bool interactive) {
    char id[24];
    // ImGui recognises a window by this name across frames. draw() makes a new ImGuiControls each
    // time, so numbering restarts at 0 and a slider keeps its drag as long as the controls are
    // called in the same order.
    std::snprintf(id, sizeof(id), "##control%d", next_++);
    ImGui::SetNextWindowPos(ImVec2(rect.x, rect.y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(rect.width, rect.height), ImGuiCond_Always);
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
  ImGui::SetNextWindowPos(ImVec2(screen.x * 0.5f, screen.y * 0.45f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // Height 0 fits the window to the text, while the fixed width gives the wrapping an edge to work
  // to.
  ImGui::SetNextWindowSize(ImVec2(screen.x * 0.9f, 0.0f), ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(0.85f);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                 ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_AlwaysAutoResize;
  if (ImGui::Begin("notice", nullptr, flags)) {
    ImGui::SetWindowFontScale(std::max(1.0f, screen.x / 400.0f));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(notice.data(), notice.data() + notice.size());
    ImGui::PopTextWrapPos();
  }
  ImGui::End();
}

// Null controls, an empty notice or null figures each leave out their part. The backends' NewFrame
// calls supply size and input, so they precede ImGui::NewFrame.
void Overlay::draw(const OverlayFigures* figures, ImmediateGuiSystem* controls, std::string_view notice) {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  if (controls) {
    ImGuiControls gui;
    controls->pass(gui);
  }
  if (!notice.empty()) drawNotice(notice);
  // The frame must still be rendered here, or the controls and the notice would not appear.
  if (!figures) {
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
    // A negative physicsMs means no separate physics time, so the update figure is labelled as
    // covering both.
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
