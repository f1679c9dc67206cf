/*
 * Starts loading the Main scene and polls it once a frame from a routine, which feeds the bar
 * directly and leaves the text in status for the fixed update to copy to the label.
 */
#include "flow/LoadingControl.h"

#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {

PLATFORM_REGISTER_COMPONENT(LoadingControl) {
  t.field("Status", &LoadingControl::Status);
  t.field("ProcessBar", &LoadingControl::ProcessBar);
  t.field("status", &LoadingControl::status);
  t.field("index", &LoadingControl::index);
}

void LoadingControl::onStart() { startRoutine(LoadGame()); }

platform::Routine LoadingControl::LoadGame() {
  const auto load = world().loadSceneAsync("Main");
  // Yielding after each poll lets frames be drawn while the load goes on.
  while (!load->isDone()) {
    status = "Loading ...";
    if (ProcessBar) ProcessBar->fillAmount = load->progress();
    co_await platform::NextFrame{};
  }
}

void LoadingControl::onFixedUpdate() {
  if (Status) Status->text = status;
}

}  // namespace game
