/*
 * Runs the level editor's scene and hands the edited levels to the game scene for a trial. A
 * single session holds the model, the message line and the view, so edits survive the change
 * between the two scenes. The panels and the commands registered at the end change the same model,
 * and answer() keeps a refusal for the tool bar. onUpdate() compares the model's revision and
 * level with what was last laid and rebuilds the road when they differ. attachWorkshop() has to
 * run before the first frame: it names the scene to open and installs the hook that fills the
 * game's road manager.
 */
#include "workshop/Workshop.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <utility>

#include "level/LevelTheme.h"
#include "level/RoadManager.h"
#include "platform/app/App.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Services.h"
#include "platform/core/World.h"
#include "platform/data/Assets.h"
#include "platform/data/Content.h"
#include "platform/data/Reflect.h"
#include "platform/input/Input.h"
#include "platform/store/Store.h"
#include "platform/ui/ImmediateGuiSystem.h"
#include "run/UIManager.h"

namespace game {

using platform::GuiColor;
using platform::GuiRect;
using platform::ImmediateGui;
using Json = nlohmann::json;

namespace {
constexpr const char* kGameScene = "Main";
constexpr const char* kWorkshopScene = "Workshop";
const GuiColor kSkillColours[] = {{0.62f, 0.62f, 0.66f, 1}, {0.98f, 0.68f, 0.22f, 1}, {0.32f, 0.78f, 0.42f, 1}};
const GuiColor kRefusal{1.0f, 0.45f, 0.4f, 1.0f};

// Green for a piece nobody dies on, through yellow, to red for the worst of the level.
GuiColor lossColour(double lost, double worst) {
  // Red rises over the first half and green falls over the second: no loss gives 0.3 red and 0.8
  // green, half of the worst 0.95 and 0.8, the worst 0.95 and 0.2. A worst of 0 means no losses
  // and stays green.
  const float t = worst > 0.0 ? float(std::clamp(lost / worst, 0.0, 1.0)) : 0.0f;
  return {0.3f + 0.65f * std::min(1.0f, 2.0f * t), 0.8f - 0.6f * std::max(0.0f, 2.0f * t - 1.0f), 0.3f, 1.0f};
}

// A gate set by hand: the pair stops drawing its bonuses, and a gate never set gets a value
// (10 and 20) rather than the 0 a drawn pair holds until it draws.
std::vector<std::pair<std::string, std::string>> gateEdit(const std::vector<WorkshopModel::Parameter>& params,
                                                          const std::string& key, const Json& value) {
  // Keys have the form path:Component.field, so the part before the colon tells the doors of a
  // piece apart. An empty key selects all of them. For each door chosen the result switches the
  // drawing off and writes both sides, not only the one edited.
  const std::string door = key.empty() ? "" : key.substr(0, key.find(':'));
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& p : params) {
    if (!p.key.ends_with(":Door.randomBonuses")) continue;
    const std::string path = p.key.substr(0, p.key.find(':'));
    if (!key.empty() && path != door) continue;
    out.emplace_back(p.key, "false");
    int fallback = 10;
    for (const char* side : {":Door.leftBonus", ":Door.rightBonus"}) {
      const std::string sideKey = path + side;
      Json current;
      for (const auto& q : params)
        if (q.key == sideKey) current = Json::parse(q.value);
      // The new value goes in before the check, so an entered value below 1 is replaced by the
      // fallback too. Setting left to 25 on a door whose right side holds 0 gives left 25 and
      // right 20.
      if (sideKey == key) current = value;
      if (!current.is_object() || current.value("value", 0) < 1)
        current = Json{{"bonusType", "Add"}, {"value", fallback}};
      out.emplace_back(sideKey, current.dump());
      fallback += 10;
    }
  }
  if (out.empty() && !key.empty()) out.emplace_back(key, value.dump());
  return out;
}

std::string fixed(double v, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}
}  // namespace

// Made on first use and kept until the program ends, so it outlives the scenes and their
// components.
WorkshopSession& WorkshopSession::get() {
  static WorkshopSession session;
  return session;
}

// Opens the model once. Both outcomes are remembered, so later calls return the first answer and a
// failed open is not tried again.
std::string WorkshopSession::ensureOpen() {
  if (!opened.empty() || !openError.empty()) return openError;
  platform::Content* content = platform::Content::current();
  if (!content) return openError = "no content";
  const auto file = content->root() / "scenes" / (std::string(kGameScene) + ".json");
  openError = model.open(file);
  if (openError.empty()) opened = file.string();
  return openError;
}

// ---- the automation interface ----

std::string Workshop::answer(std::string refusal) {
  // An accepted command passes an empty string, which also clears the refusal shown before.
  WorkshopSession::get().message = refusal;
  return refusal;
}

// Callers of these commands count levels, pieces and places from 1, the model from 0:
// SelectLevel(3) asks the model for index 2.
std::string Workshop::SelectLevel(int level) { return answer(WorkshopSession::get().model.selectLevel(level - 1)); }
std::string Workshop::SelectPiece(int piece) { return answer(WorkshopSession::get().model.selectPiece(piece - 1)); }
std::string Workshop::AddLevel() { return answer(WorkshopSession::get().model.addLevel()); }
std::string Workshop::Insert(std::string piece) { return answer(WorkshopSession::get().model.insert(piece)); }
std::string Workshop::Remove() { return answer(WorkshopSession::get().model.remove()); }
std::string Workshop::MoveTo(int place) { return answer(WorkshopSession::get().model.moveTo(place - 1)); }
std::string Workshop::Duplicate() { return answer(WorkshopSession::get().model.duplicate()); }
std::string Workshop::Undo() { return answer(WorkshopSession::get().model.undo()); }
std::string Workshop::Redo() { return answer(WorkshopSession::get().model.redo()); }

std::string Workshop::SetParameter(std::string assignment) {
  // A text that starts with a brace carries several values, handed to the model in one call. Each
  // value is turned back into JSON text for it. Bad JSON parses to a discarded value, which is no
  // object and so is refused.
  if (!assignment.empty() && assignment[0] == '{') {
    const Json all = Json::parse(assignment, nullptr, false);
    if (!all.is_object()) return answer("expected {\"path:Component.field\": value, ...}");
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& [k, v] : all.items()) values.emplace_back(k, v.dump());
    return answer(WorkshopSession::get().model.setParameters(values));
  }
  // The first equals sign splits the text, so the value itself may contain more of them.
  const size_t eq = assignment.find('=');
  if (eq == std::string::npos) return answer("expected path:Component.field=VALUE");
  return answer(WorkshopSession::get().model.setParameter(assignment.substr(0, eq), assignment.substr(eq + 1)));
}

std::string Workshop::Measure(int runs) {
  WorkshopSession& s = WorkshopSession::get();
  // runs is stored only after the model has accepted it, so a refused count leaves the one in the
  // panel as it was.
  if (auto err = s.model.measure(runs); !err.empty()) return answer(err);
  s.runs = runs;
  return answer("");
}

std::string Workshop::WaitMeasure() {
  WorkshopSession::get().model.waitMeasure();
  return State();
}

std::string Workshop::Save() {
  WorkshopSession& s = WorkshopSession::get();
  const std::string err = s.model.save();
  s.message = err.empty() ? "saved " + s.opened : err;
  return err;
}

std::string Workshop::Play() {
  WorkshopSession& s = WorkshopSession::get();
  // The hook in attachWorkshop() repeats the last level to fill the road manager's list and needs
  // at least one to copy.
  if (s.model.levels().empty()) return answer("no level to play");
  // The level counter chooses the road, the theme and whether a boss waits at the end.
  platform::Services::of(world()).store().setInt("LEVEL", s.model.level());
  // Without this flag the hook would load the levels but not press play.
  s.playing = true;
  world().loadScene(kGameScene);
  return answer("");
}

std::string Workshop::View(std::string from) {
  if (from != "above" && from != "game") return answer("the view is \"above\" or \"game\"");
  WorkshopSession::get().fromAbove = from == "above";
  return answer("");
}

std::string Workshop::Scrub(float along) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
  if (!(along >= 0.0f && along <= 1.0f)) return answer("scrub goes from 0 to 1");
  WorkshopSession::get().scrub = along;
  return answer("");
}

std::string Workshop::State() {
  WorkshopSession& s = WorkshopSession::get();
  if (!s.openError.empty()) return Json{{"error", s.openError}}.dump();
  Json j = Json::parse(s.model.stateJson());
  j["message"] = s.message;
  j["file"] = s.opened;
  j["view"] = s.fromAbove ? "above" : "game";
  j["scrub"] = s.scrub;
  // The length belongs to the road last laid; after an edit it is up to date only once onUpdate()
  // has run.
  j["roadLength"] = roadLength_;
  return j.dump();
}

// ---- the scene ----

void Workshop::onCreated() {
  if (auto err = WorkshopSession::get().ensureOpen(); !err.empty()) platform::Log::error("workshop: " + err);
}

void Workshop::onEnable() { platform::ImmediateGuiSystem::of(world()).add(this); }

void Workshop::onDisable() {
  if (auto* gui = world().system<platform::ImmediateGuiSystem>()) gui->remove(this);
}

void Workshop::onUpdate() {
  WorkshopSession& s = WorkshopSession::get();
  if (!s.openError.empty()) return;
  // openOnLevel is set back to 0 as it is read, so the request is carried out once and not again
  // when the scene is loaded a second time. The wait holds up this frame until the runs are done.
  if (s.openOnLevel > 0) {
    // Asked for on the command line: the figures are there from the first frame shown.
    const int level = std::exchange(s.openOnLevel, 0);
    if (answer(s.model.selectLevel(level - 1)).empty() && Measure(s.runs).empty()) s.model.waitMeasure();
  }
  if (s.model.pollMeasure()) s.message = "";
  // Laying comes before placing the viewer, which needs the new roadLength_. Level and revision
  // are both compared, since either can change the road to show.
  if (s.model.revision() != laidRevision_ || s.model.level() != laidLevel_) layRoad();
  placeViewer();
}

void Workshop::layRoad() {
  WorkshopSession& s = WorkshopSession::get();
  // Noted before the check for road, so a scene without one does not come back here each frame.
  laidRevision_ = s.model.revision();
  laidLevel_ = s.model.level();
  if (!road) return;
  // Detaching a child is what shrinks the list and ends the loop, whatever moment destroy() picks
  // to remove the object.
  while (road->childCount() > 0) {
    platform::GameObject* first = road->child(0);
    first->setParent(nullptr, true);
    world().destroy(first);
  }
  const platform::Quat identity(1.0f, 0.0f, 0.0f, 0.0f);
  platform::Vec3 at(0.0f);
  // Puts a piece at the current point and moves the point on by its length: pieces of 20 and 30
  // start at 0 and 20, and the next at 50. Overrides are kept as JSON text per key and joined into
  // one object; a piece without any gets a null pointer.
  auto lay = [&](const PieceEntry& e) {
    Json overrides = Json::object();
    for (const auto& [k, v] : e.overrides) overrides[k] = Json::parse(v);
    platform::instantiate(platform::TemplateRef{e.piece}, at, identity, road,
                          e.overrides.empty() ? nullptr : &overrides);
    at.z += s.model.pieceLength(e.piece);
  };
  for (const auto& e : s.model.current()) lay(e);
  // Taken before the finish is laid, so scrub 1 stands for the start of the finish and not its far
  // end.
  roadLength_ = at.z;
  if (!s.model.file().finishPiece().empty()) lay(PieceEntry{s.model.file().finishPiece(), {}});
  if (auto* theme = gameObject().getComponent<LevelTheme>()) theme->Apply(s.model.level());
}

void Workshop::placeViewer() {
  if (!viewer) return;
  const WorkshopSession& s = WorkshopSession::get();
  // scrub is a share of the road: 0.5 on a road of 200 gives z 100, with the viewer at 132 from
  // above and at 92 in the game's view.
  const float z = s.scrub * roadLength_;
  if (s.fromAbove) {
    // Straight down, the stretch from z some 70 units on in view.
    viewer->setPosition(platform::Vec3(0.0f, 60.0f, z + 32.0f));
    viewer->setRotation(platform::quatFromEulerDegrees(platform::Vec3(90.0f, 0.0f, 0.0f)));
  } else {
    // Where the game's camera stands behind a squad at z.
    viewer->setPosition(platform::Vec3(0.0f, 9.0f, z - 8.0f));
    viewer->setRotation(platform::quatFromEulerDegrees(platform::Vec3(38.0f, 0.0f, 0.0f)));
  }
}

// ---- the panels ----

void Workshop::onGui(ImmediateGui& gui) {
  WorkshopSession& s = WorkshopSession::get();
  const GuiRect screen = gui.screen();
  if (screen.width <= 0.0f) return;
  // The side columns take 26 % of the width but stay between 320 and 480: a screen 1600 wide gives
  // 416, one 1000 wide gives 320. The tool bar gets what lies between them.
  const float side = std::clamp(screen.width * 0.26f, 320.0f, 480.0f);
  const float bar = std::min(120.0f, screen.height * 0.14f);
  if (!s.openError.empty()) {
    if (gui.beginPanel("Workshop", {screen.width * 0.25f, screen.height * 0.4f, screen.width * 0.5f, 120.0f})) {
      gui.textColored(kRefusal, "The workshop cannot open:");
      gui.text(s.openError);
    }
    gui.endPanel();
    return;
  }
  levelsPanel(gui, {0.0f, 0.0f, side, screen.height * 0.36f});
  roadPanel(gui, {0.0f, screen.height * 0.36f, side, screen.height * 0.64f});
  toolBar(gui, {side, 0.0f, screen.width - 2.0f * side, bar});
  piecePanel(gui, {screen.width - side, 0.0f, side, screen.height * 0.42f});
  measurePanel(gui, {screen.width - side, screen.height * 0.42f, side, screen.height * 0.58f});
}

void Workshop::levelsPanel(ImmediateGui& gui, const GuiRect& at) {
  WorkshopModel& m = WorkshopSession::get().model;
  if (gui.beginPanel("Levels", at)) {
    gui.beginList("levels", -40.0f);
    for (int i = 0; i < int(m.levels().size()); ++i) {
      const std::string label = "Level " + std::to_string(i + 1) + "   " + m.file().themes().of(i) + ", " +
                                std::to_string(m.levels()[size_t(i)].size()) + " pieces" + (i % 2 ? ", boss" : "") +
                                "##level" + std::to_string(i);
      if (gui.selectable(label, i == m.level())) answer(m.selectLevel(i));
    }
    gui.endList();
    if (gui.button("New level")) answer(m.addLevel());
  }
  gui.endPanel();
}

void Workshop::roadPanel(ImmediateGui& gui, const GuiRect& at) {
  WorkshopModel& m = WorkshopSession::get().model;
  const std::string title = "Road of level " + std::to_string(m.level() + 1) + " (drag to reorder)###road";
  if (gui.beginPanel(title, at)) {
    gui.beginList("strip", -78.0f);
    const Level& level = m.current();
    // The runners lost on each piece, while the measurement is of this road as it stands.
    const Measurement* measured = m.measurement() && m.measuredLevel() == m.level() ? &*m.measurement() : nullptr;
    // A measurement lists the finish as well, so a road of 5 pieces needs 6 names. A different
    // count or a different piece at some place hides the losses, as they would stand beside the
    // wrong pieces.
    if (measured && measured->pieces.size() != level.size() + 1) measured = nullptr;
    for (size_t i = 0; measured && i < level.size(); ++i)
      if (measured->pieces[i] != level[i].piece) measured = nullptr;
    // Adds up the lengths as layRoad() does, so the z in a row is where that piece starts in the
    // scene.
    float z = 0.0f;
    for (int i = 0; i < int(level.size()); ++i) {
      const PieceEntry& e = level[size_t(i)];
      std::string label = std::to_string(i + 1) + ". " + e.piece + "   z " + fixed(z, 0);
      if (!e.overrides.empty()) label += "   (" + std::to_string(e.overrides.size()) + " set)";
      if (measured) {
        label += "   lost";
        for (const auto& k : measured->skills)
          label += " " + fixed(size_t(i) < k.lostPerPiece.size() ? k.lostPerPiece[size_t(i)] : 0.0, 0);
      }
      z += m.pieceLength(e.piece);
      if (gui.selectable(label + "##piece" + std::to_string(i), i == m.piece())) answer(m.selectPiece(i));
      // Asked right after the row is drawn, and heeded only for the selected piece. A step that
      // would leave the road is ignored rather than clamped.
      if (const int step = gui.dragStep(); step != 0 && i == m.piece() && i + step >= 0 && i + step < int(level.size()))
        answer(m.moveTo(i + step));
    }
    gui.textColored({0.6f, 0.6f, 0.6f, 1.0f}, m.file().finishPiece() + " (the finish)");
    gui.endList();
    gui.combo("##palette", paletteChoice_, m.palette());
    if (gui.button("Insert") && paletteChoice_ < int(m.palette().size()))
      answer(m.insert(m.palette()[size_t(paletteChoice_)]));
    gui.sameLine();
    if (gui.button("Duplicate")) answer(m.duplicate());
    gui.sameLine();
    if (gui.button("Remove")) answer(m.remove());
    gui.sameLine();
    // Above 0 rules out both the first piece and no selection, which is a negative index. Down is
    // capped instead, so the last piece is moved to its own place.
    if (gui.button("Up") && m.piece() > 0) answer(m.moveTo(m.piece() - 1));
    gui.sameLine();
    if (gui.button("Down") && m.piece() >= 0) answer(m.moveTo(std::min(m.piece() + 1, int(m.current().size()) - 1)));
  }
  gui.endPanel();
}

void Workshop::toolBar(ImmediateGui& gui, const GuiRect& at) {
  WorkshopSession& s = WorkshopSession::get();
  WorkshopModel& m = s.model;
  if (gui.beginPanel("Workshop", at)) {
    if (gui.button("Play")) Play();
    gui.sameLine();
    if (gui.button(m.measuring() ? "Measuring..." : "Measure") && !m.measuring()) Measure(s.runs);
    gui.sameLine();
    if (gui.button("Save")) Save();
    gui.sameLine();
    if (gui.button("Undo")) answer(m.undo());
    gui.sameLine();
    if (gui.button("Redo")) answer(m.redo());
    gui.sameLine();
    if (gui.button(s.fromAbove ? "View: above" : "View: game camera")) s.fromAbove = !s.fromAbove;
    gui.sameLine();
    gui.text(m.dirty() ? "unsaved changes" : "saved");
    // Writes straight into the session, within the range Scrub() accepts; placeViewer() picks it
    // up at the next update.
    gui.slider("##scrub", s.scrub, 0.0f, 1.0f);
    if (!s.message.empty()) gui.textColored(kRefusal, s.message);
  }
  gui.endPanel();
}

void Workshop::piecePanel(ImmediateGui& gui, const GuiRect& at) {
  WorkshopModel& m = WorkshopSession::get().model;
  if (gui.beginPanel("Piece", at)) {
    if (m.piece() < 0) {
      gui.text("Select a piece of the road.");
    } else {
      gui.text(std::to_string(m.piece() + 1) + ". " + m.current()[size_t(m.piece())].piece);
      gui.separator();
      // A copy of the list, so the loop goes on over the same entries when a widget changes the
      // model.
      const auto params = m.parameters();
      if (params.empty()) gui.text("This piece has nothing to tune.");
      for (const auto& p : params) {
        const Json v = Json::parse(p.value);
        const std::string id = "##" + p.key;
        gui.textColored(p.overridden ? GuiColor{0.5f, 0.85f, 1.0f, 1.0f} : GuiColor{0.85f, 0.85f, 0.85f, 1.0f},
                        p.label);
        if (p.kind == "bool") {
          bool b = v.is_boolean() && v.get<bool>();
          // Switching the drawing off goes through gateEdit() with an empty key, which gives fixed
          // values to every door of the piece that has this flag; switching it on sets just the
          // one flag.
          const bool random = p.key.ends_with(":Door.randomBonuses");
          if (gui.checkbox("on" + id, b))
            answer(random && !b ? m.setParameters(gateEdit(params, "", Json()))
                                : m.setParameter(p.key, b ? "true" : "false"));
        } else if (p.kind == "bonus") {
          static const std::vector<std::string> kinds = {"Add", "Multiply"};
          int kind = v.value("bonusType", "Add") == "Multiply" ? 1 : 0;
          int value = v.value("value", 0);
          // Both widgets are drawn every frame, whichever changed.
          const bool kindChanged = gui.combo("type" + id, kind, kinds);
          const bool valueChanged = gui.inputInt("value" + id, value);
          const bool changed = kindChanged || valueChanged;
          if (changed)
            answer(
                m.setParameters(gateEdit(params, p.key, Json{{"bonusType", kinds[size_t(kind)]}, {"value", value}})));
        } else if (p.kind == "range" && v.is_array() && v.size() == 2) {
          float from = v[0].get<float>(), to = v[1].get<float>();
          if (gui.inputFloat("from x" + id, from)) answer(m.setParameter(p.key, Json{from, to}.dump()));
          if (gui.inputFloat("to x" + id, to)) answer(m.setParameter(p.key, Json{from, to}.dump()));
        } else if (p.kind == "int") {
          int value = v.is_number() ? v.get<int>() : 0;
          if (gui.inputInt(id, value)) answer(m.setParameter(p.key, Json(value).dump()));
        } else {
          float value = v.is_number() ? v.get<float>() : 0.0f;
          if (gui.inputFloat(id, value)) answer(m.setParameter(p.key, Json(value).dump()));
        }
        if (p.overridden) {
          gui.sameLine();
          if (gui.button("reset" + id)) answer(m.setParameter(p.key, "null"));
        }
      }
    }
  }
  gui.endPanel();
}

void Workshop::measurePanel(ImmediateGui& gui, const GuiRect& at) {
  WorkshopSession& s = WorkshopSession::get();
  WorkshopModel& m = s.model;
  if (gui.beginPanel("Measure", at)) {
    if (gui.inputInt("seeds per skill##runs", s.runs)) s.runs = std::clamp(s.runs, 1, 100);
    if (m.measuring()) {
      gui.text("playing " + std::to_string(m.measureDone()) + " of " + std::to_string(m.measureTotal()) + " runs...");
    }
    const auto& result = m.measurement();
    if (!result) {
      gui.text("Measure plays the level at three skills.");
    } else {
      const Measurement& r = *result;
      gui.text("Level " + std::to_string(r.level) + ", " + std::to_string(r.runs) + " seeds each, " +
               fixed(r.wallSeconds, 1) + " s");
      std::vector<ImmediateGui::Series> series;
      // Starts at 1 so that a plot whose values are all 0 still has a height; the factor 1.1 below
      // leaves room above the highest quartile.
      float top = 1.0f;
      for (size_t i = 0; i < r.skills.size(); ++i) {
        const SkillMeasure& k = r.skills[i];
        // A skill measured alone gets the third colour; otherwise the position picks it, and
        // positions past the third share the last one.
        const GuiColor colour = kSkillColours[std::min<size_t>(i + (r.skills.size() == 1 ? 2 : 0), 2)];
        gui.textColored(colour, k.skill + ": " + fixed(k.winRate, 0) + " %, crowd " + fixed(k.medianAtEnd, 0) + ", " +
                                    fixed(k.medianReward, 0) + " coins, " + fixed(k.medianSeconds, 1) + " s");
        ImmediateGui::Series line{k.skill, {}, {}, {}, colour};
        for (size_t j = 0; j < k.crowdMedian.size(); ++j) {
          line.median.push_back(float(k.crowdMedian[j]));
          line.low.push_back(float(k.crowdLow[j]));
          line.high.push_back(float(k.crowdHigh[j]));
          top = std::max(top, float(k.crowdHigh[j]));
        }
        series.push_back(std::move(line));
      }
      gui.text("crowd along the road (median, quartiles)");
      gui.plot("crowd", series, top * 1.1f, std::max(80.0f, at.height * 0.3f));
      gui.text("runners lost per piece");
      for (size_t i = 0; i < r.skills.size(); ++i) {
        const SkillMeasure& k = r.skills[i];
        // The worst piece is found per skill, so full red marks the most costly piece for that
        // skill, whatever the number. The same colour in two strips can mean different losses.
        double worst = 0.0;
        for (double x : k.lostPerPiece) worst = std::max(worst, x);
        std::vector<ImmediateGui::Cell> cells;
        for (double x : k.lostPerPiece) cells.push_back({fixed(x, 0), lossColour(x, worst)});
        gui.text(k.skill);
        gui.strip("loss" + k.skill, cells, 18.0f);
      }
    }
  }
  gui.endPanel();
}

// ---- the program's part ----

std::string attachWorkshop(platform::AppHooks& hooks, const std::string& contentDir, int measureLevel, int runs) {
  WorkshopSession::get().openOnLevel = measureLevel;
  WorkshopSession::get().runs = runs;
  if (!contentDir.empty()) platform::Assets::setContentOverride(contentDir);
  const auto file = platform::Content::defaultRoot() / "scenes" / (std::string(kGameScene) + ".json");
  // A refusal returns before the hooks are touched, so the program keeps its own first scene and
  // hook.
  if (auto err = WorkshopSession::get().model.lock(file); !err.empty()) return err;
  hooks.firstScene = kWorkshopScene;
  hooks.storeInMemory = true;
  auto before = std::move(hooks.beforeFrame);
  // road, started and frames live in the closure and keep their values from frame to frame. road
  // serves only as a mark of the manager already filled and is never followed.
  hooks.beforeFrame = [before, road = static_cast<const void*>(nullptr), started = false,
                       frames = 0](platform::World& world) mutable {
    if (before) before(world);
    WorkshopSession& s = WorkshopSession::get();
    if (world.sceneName() != kGameScene) {
      // Forgotten outside the game scene, so the next manager counts as new even if it is created
      // at the same address.
      road = nullptr;
      return;
    }
    if (world.input().getKeyDown(platform::Key::Escape)) {
      s.playing = false;
      world.loadScene(kWorkshopScene);
      return;
    }
    auto* manager = world.findComponent<Corvane::RoadManager>();
    if (manager && manager != road) {
      // A fresh game scene: its road manager lays the workshop's levels, edits and all.
      road = manager;
      started = false;
      frames = 0;
      std::vector<Corvane::LevelSequence> sequences;
      for (const Level& level : s.model.levels()) {
        Corvane::LevelSequence sequence;
        for (const PieceEntry& e : level) {
          Corvane::LevelPiece piece{{e.piece}, nullptr};
          if (!e.overrides.empty()) {
            Json overrides = Json::object();
            for (const auto& [k, v] : e.overrides) overrides[k] = Json::parse(v);
            piece.overrides = std::make_shared<const Json>(std::move(overrides));
          }
          sequence.chunks.push_back(std::move(piece));
        }
        sequences.push_back(std::move(sequence));
      }
      // Repeats the last level until the index kFirstRandomSequence exists: if it were 4, two
      // levels would grow to five.
      while (sequences.size() <= size_t(Corvane::RoadManager::kFirstRandomSequence))
        sequences.push_back(sequences.back());
      manager->levelSequences = std::move(sequences);
    }
    // The level starts at once: play is pressed for the player.
    // After the screens' first frame, which opens the menu.
    auto& ui = Corvane::UIManager::statics(world);
    // frames is counted only while the UI exists and play is not yet pressed, so the press comes
    // at the third such frame at the earliest. started keeps it to one press per manager, so a
    // player who comes back to the menu is not sent off again.
    if (!started && ui.instance && ++frames > 2 && ui.gameState == Corvane::UIManager::GameState::MENU && s.playing) {
      started = true;
      ui.instance->SetGame();
    }
  };
  return "";
}

// The strings are the names by which the fields and commands are asked for, separate from the C++
// names, so changing one breaks whoever uses the old one.
PLATFORM_REGISTER_COMPONENT(Workshop) {
  t.field("road", &Workshop::road);
  t.field("viewer", &Workshop::viewer);
  t.method("SelectLevel", &Workshop::SelectLevel);
  t.method("SelectPiece", &Workshop::SelectPiece);
  t.method("AddLevel", &Workshop::AddLevel);
  t.method("Insert", &Workshop::Insert);
  t.method("Remove", &Workshop::Remove);
  t.method("MoveTo", &Workshop::MoveTo);
  t.method("Duplicate", &Workshop::Duplicate);
  t.method("SetParameter", &Workshop::SetParameter);
  t.method("Undo", &Workshop::Undo);
  t.method("Redo", &Workshop::Redo);
  t.method("Measure", &Workshop::Measure);
  t.method("WaitMeasure", &Workshop::WaitMeasure);
  t.method("Save", &Workshop::Save);
  t.method("Play", &Workshop::Play);
  t.method("View", &Workshop::View);
  t.method("Scrub", &Workshop::Scrub);
  t.method("State", &Workshop::State);
}

}  // namespace game
