#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/ui/ImmediateGui.h"
#include "workshop/WorkshopModel.h"

namespace platform {
struct AppHooks;
class World;
}  // namespace platform

namespace game {

// What outlives the workshop scene while a level is played from it: the edits, the selection,
// the preview's place and the last measurement.
struct WorkshopSession {
  WorkshopModel model;
  std::string opened;     // the file the model was opened from ("" until then)
  std::string openError;  // why it could not be
  std::string message;    // the last refusal or notice, shown in the panel
  bool fromAbove = true;  // the preview's camera: above the road or the game's
  float scrub = 0.0f;     // where along the road the preview looks, 0..1
  int runs = 10;          // seeds per skill for Measure
  bool playing = false;   // a level was started from the workshop
  int openOnLevel = 0;    // from 1: the level to open on and measure (0: none)

  static WorkshopSession& get();
  // Opens the model on the content's game scene once; "" or why not.
  std::string ensureOpen();
};

// The workshop scene's component: lays the selected level's road for the preview, places the
// camera, draws the panels and answers the automation interface (--control `call`).
class Workshop : public platform::Component, public platform::GuiClient {
 public:
  platform::GameObject* road = nullptr;    // the preview's pieces go under it
  platform::GameObject* viewer = nullptr;  // the camera that shows them

  // Each returns "" or why it was refused; levels and pieces count from 1.
  std::string SelectLevel(int level);
  std::string SelectPiece(int piece);
  std::string AddLevel();
  std::string Insert(std::string piece);
  std::string Remove();
  std::string MoveTo(int place);
  std::string Duplicate();
  // "path:Component.field=JSON" on the selected piece ("=null" clears it), or several at once
  // as one JSON object {"path:Component.field": value, ...}.
  std::string SetParameter(std::string assignment);
  std::string Undo();
  std::string Redo();
  std::string Measure(int runs);
  // Blocks until the measurement under way ends; the state then.
  std::string WaitMeasure();
  std::string Save();
  std::string Play();
  std::string View(std::string from);  // "above" or "game"
  std::string Scrub(float along);      // 0..1 along the road
  std::string State();

  void onCreated() override;
  void onEnable() override;
  void onDisable() override;
  void onUpdate() override;
  void onGui(platform::ImmediateGui& gui) override;

 private:
  std::string answer(std::string refusal);
  void layRoad();
  void placeViewer();
  void levelsPanel(platform::ImmediateGui& gui, const platform::GuiRect& at);
  void roadPanel(platform::ImmediateGui& gui, const platform::GuiRect& at);
  void piecePanel(platform::ImmediateGui& gui, const platform::GuiRect& at);
  void measurePanel(platform::ImmediateGui& gui, const platform::GuiRect& at);
  void toolBar(platform::ImmediateGui& gui, const platform::GuiRect& at);

  int laidRevision_ = -1;
  int laidLevel_ = -1;
  float roadLength_ = 0.0f;
  int paletteChoice_ = 0;
};

// --editor: the program opens the workshop, plays its levels in memory (the player's progress
// is left alone) and comes back to it with Escape. The game scene's file is locked at once: ""
// or why the workshop cannot edit it (another has it open).
// measureLevel (from 1; 0 for none) opens the workshop on that level, measured with runs seeds.
std::string attachWorkshop(platform::AppHooks& hooks, const std::string& contentDir, int measureLevel = 0,
                           int runs = 10);

}  // namespace game
