#include "platform/app/Overlay.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include "platform/app/Window.h"
#include "platform/gl/GlInfo.h"

namespace platform {

Overlay::Overlay(Window& window) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(window.sdl(), window.glContext());
  ImGui_ImplOpenGL3_Init(gl::glslVersion());
}

Overlay::~Overlay() {
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

bool Overlay::handle(const SDL_Event& event) {
  ImGui_ImplSDL2_ProcessEvent(&event);
  const ImGuiIO& io = ImGui::GetIO();
  return (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) && io.WantCaptureMouse;
}

void Overlay::draw(const OverlayFigures& f) {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(0.7f);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("frame", nullptr, flags)) {
    ImGui::Text("%.0f fps  %.2f ms", double(f.fps), double(f.frameMs));
    if (f.physicsMs >= 0.0f) {
      ImGui::Text("update %.2f  physics %.2f  render %.2f ms", double(f.updateMs), double(f.physicsMs), double(f.renderMs));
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
