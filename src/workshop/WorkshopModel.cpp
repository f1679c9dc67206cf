/*
 * Edits the game's levels in memory and writes them back to the scene file on request. open fills
 * levels_, the palette and the piece lengths, and has to succeed before editing. A change is made
 * on a copy of levels_ and handed to edit, which stores the old state for undo and raises
 * revision_, so a refusal before that point leaves the model as it was. save and measure both take
 * their text from file_.textWith(levels_), one for the real file, the other for a temporary
 * content folder that the runs read.
 */
#include "workshop/WorkshopModel.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>

#include "level/RoadChunk.h"
#include "platform/core/GameObject.h"
#include "platform/data/Content.h"
#include "platform/data/Registry.h"

namespace game {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Each step keeps a full copy of the levels, so the history is bounded: the 201st edit drops the
// oldest.
constexpr size_t kUndoDepth = 200;

// The fields a piece offers for tuning, by component.
struct Exposed {
  const char* field;
  const char* label;
  const char* kind;
};
const std::map<std::string, std::vector<Exposed>>& exposedFields() {
  static const std::map<std::string, std::vector<Exposed>> table = {
      {"Door",
       {{"randomBonuses", "random bonuses", "bool"},
        {"leftBonus", "left gate", "bonus"},
        {"rightBonus", "right gate", "bonus"}}},
      {"CircularSaw", {{"minMaxX", "patrol from/to x", "range"}, {"patrolDuration", "seconds a leg", "float"}}},
      {"Spike_Move", {{"minMaxX", "patrol from/to x", "range"}, {"patrolDuration", "seconds a leg", "float"}}},
      {"Enemy", {{"moveSpeed", "speed", "float"}}},
      {"TruControl", {{"hpTower", "hits to fall", "int"}}},
  };
  return table;
}

// Climbs from o to root and joins the names on the way back, root's own left out: root/A/B gives
// "A/B", root itself "". o must be root or lie below it, as only root ends the climb.
std::string pathBelow(const platform::GameObject* o, const platform::GameObject* root) {
  if (o == root) return "";
  const std::string up = pathBelow(o->parent(), root);
  return up.empty() ? o->name() : up + "/" + o->name();
}

Json overridesOf(const PieceEntry& e) {
  Json j = Json::object();
  for (const auto& [k, v] : e.overrides) j[k] = Json::parse(v);
  return j;
}

platform::Content& content() { return *platform::Content::current(); }

}  // namespace

WorkshopModel::WorkshopModel() = default;
WorkshopModel::~WorkshopModel() {
  // The job is destroyed before its folder is deleted, since its runs read their content from
  // there. The error_code form keeps a failed deletion from throwing out of the destructor.
  job_.reset();
  std::error_code ec;
  if (!measureContent_.empty()) fs::remove_all(measureContent_, ec);
}

std::string WorkshopModel::lock(const fs::path& file) { return lock_.acquire(file); }

std::string WorkshopModel::open(const fs::path& file) {
  if (!lock_.held()) {
    if (auto err = lock_.acquire(file); !err.empty()) return err;
  }
  if (auto err = file_.open(file); !err.empty()) return err;
  levels_ = file_.levels();
  // current() indexes levels_ with level_, so there has to be at least one level, even if an empty
  // one.
  if (levels_.empty()) levels_.emplace_back();
  level_ = 0;
  piece_ = levels_[0].empty() ? -1 : 0;
  palette_.clear();
  lengths_.clear();
  for (const auto& name : content().templateNames()) {
    content().inspect(name, nullptr, [&](platform::GameObject& root) {
      if (auto* chunk = root.getComponent<Corvane::RoadChunk>()) {
        lengths_.emplace_back(name, chunk->length);
        if (name != file_.finishPiece()) palette_.push_back(name);
      }
    });
  }
  return "";
}

float WorkshopModel::pieceLength(const std::string& piece) const {
  for (const auto& [name, length] : lengths_)
    if (name == piece) return length;
  return 0.0f;
}

// Snapshots the selection along with the levels, so undo brings both back. redo_ is emptied
// because its states followed from the one now being changed. level_ is left to the caller.
void WorkshopModel::edit(std::vector<Level> next, int piece) {
  undo_.push_back({levels_, level_, piece_});
  if (undo_.size() > kUndoDepth) undo_.erase(undo_.begin());
  redo_.clear();
  levels_ = std::move(next);
  piece_ = piece;
  ++revision_;
}

std::string WorkshopModel::selectLevel(int index) {
  if (index < 0 || index >= int(levels_.size()))
    return "no level " + std::to_string(index + 1) + " (there are " + std::to_string(levels_.size()) + ")";
  if (index != level_) ++revision_;
  level_ = index;
  piece_ = current().empty() ? -1 : 0;
  return "";
}

std::string WorkshopModel::selectPiece(int index) {
  if (index < -1 || index >= int(current().size())) return "no piece " + std::to_string(index + 1) + " on this level";
  piece_ = index;
  return "";
}

std::string WorkshopModel::addLevel() {
  auto next = levels_;
  next.emplace_back();
  edit(std::move(next), -1);
  // Set after edit, so that the snapshot holds the level selected before and undo goes back to it.
  level_ = int(levels_.size()) - 1;
  return "";
}

std::string WorkshopModel::insert(const std::string& piece) {
  if (std::find(palette_.begin(), palette_.end(), piece) == palette_.end())
    return "\"" + piece + "\" is not a road piece";
  auto next = levels_;
  Level& level = next[size_t(level_)];
  const int at = piece_ + 1;
  level.insert(level.begin() + at, PieceEntry{piece, {}});
  edit(std::move(next), at);
  return "";
}

std::string WorkshopModel::remove() {
  if (piece_ < 0) return "no piece is selected";
  auto next = levels_;
  Level& level = next[size_t(level_)];
  level.erase(level.begin() + piece_);
  // The selection stays at the same place or moves to the new last piece: removing index 2 of 3
  // leaves two pieces, so min(2, 1) selects 1, and removing the only piece gives -1. level stays
  // usable even if next is moved first, as moving a vector keeps its elements where they are.
  edit(std::move(next), std::min(piece_, int(level.size()) - 1));
  return "";
}

std::string WorkshopModel::moveTo(int index) {
  if (piece_ < 0) return "no piece is selected";
  if (index < 0 || index >= int(current().size())) return "no place " + std::to_string(index + 1) + " on this level";
  if (index == piece_) return "";
  auto next = levels_;
  Level& level = next[size_t(level_)];
  PieceEntry moved = level[size_t(piece_)];
  // index is the place after the move: with A B C D, moving A to 2 leaves B C D, then gives B C A
  // D. The last allowed index equals the size after the erase, so it inserts at the end.
  level.erase(level.begin() + piece_);
  level.insert(level.begin() + index, std::move(moved));
  edit(std::move(next), index);
  return "";
}

std::string WorkshopModel::duplicate() {
  if (piece_ < 0) return "no piece is selected";
  auto next = levels_;
  Level& level = next[size_t(level_)];
  level.insert(level.begin() + piece_ + 1, level[size_t(piece_)]);
  edit(std::move(next), piece_ + 1);
  return "";
}

std::string WorkshopModel::setParameter(const std::string& key, const std::string& json) {
  return setParameters({{key, json}});
}

std::string WorkshopModel::setParameters(const std::vector<std::pair<std::string, std::string>>& values) {
  if (piece_ < 0) return "no piece is selected";
  PieceEntry entry = current()[size_t(piece_)];
  for (const auto& assignment : values) {
    const std::string& key = assignment.first;
    const std::string& json = assignment.second;
    const Json value = Json::parse(json, nullptr, false);
    if (value.is_discarded()) return key + ": \"" + json + "\" is not a JSON value";
    auto found =
        std::find_if(entry.overrides.begin(), entry.overrides.end(), [&](auto& kv) { return kv.first == key; });
    if (value.is_null()) {
      if (found != entry.overrides.end()) entry.overrides.erase(found);
    } else if (found != entry.overrides.end()) {
      // Stored through dump(), so spacing does not matter: " 1.50 " and "1.5" both become 1.5 and
      // compare equal below.
      found->second = value.dump();
    } else {
      entry.overrides.emplace_back(key, value.dump());
    }
  }
  // The loader's own check, on a scratch copy of the piece with all its overrides.
  if (auto err = content().checkOverrides(entry.piece, overridesOf(entry)); !err.empty()) return err;
  // Setting what was already set adds no undo step and keeps redo_.
  if (entry == current()[size_t(piece_)]) return "";
  auto next = levels_;
  next[size_t(level_)][size_t(piece_)] = std::move(entry);
  edit(std::move(next), piece_);
  return "";
}

std::string WorkshopModel::undo() {
  if (undo_.empty()) return "nothing to undo";
  redo_.push_back({levels_, level_, piece_});
  Snapshot s = std::move(undo_.back());
  undo_.pop_back();
  levels_ = std::move(s.levels);
  level_ = s.level;
  piece_ = s.piece;
  // Counts up here too, not back, so a reader comparing revisions sees the change.
  ++revision_;
  return "";
}

std::string WorkshopModel::redo() {
  if (redo_.empty()) return "nothing to redo";
  // Pushed directly, not through edit, which would empty redo_ and lose the later steps.
  undo_.push_back({levels_, level_, piece_});
  Snapshot s = std::move(redo_.back());
  redo_.pop_back();
  levels_ = std::move(s.levels);
  level_ = s.level;
  piece_ = s.piece;
  ++revision_;
  return "";
}

std::string WorkshopModel::save() {
  const std::string text = file_.textWith(levels_);
  std::error_code ec;
  std::string name = fs::relative(file_.path(), content().root().parent_path(), ec).string();
  if (ec || name.empty()) name = file_.path().string();
  if (auto err = content().checkSceneText(text, name); !err.empty()) return "not saved: " + err;
  // Written beside the target and renamed over it, so a failed write leaves the old file whole.
  const fs::path temp = file_.path().string() + ".saving";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      fs::remove(temp, ec);
      return "not saved: cannot write " + temp.string();
    }
  }
  fs::rename(temp, file_.path(), ec);
  if (ec) {
    fs::remove(temp, ec);
    return "not saved: " + ec.message();
  }
  // The rename put a new file at this path, so the lock is acquired again. From here on the levels
  // are on disk, hence "saved, but" in a failure.
  if (auto err = lock_.acquire(file_.path()); !err.empty()) return "saved, but " + err;
  const auto levels = levels_;
  // Reads the new text back, so that dirty() compares with what was just saved.
  if (auto err = file_.open(file_.path()); !err.empty()) return "saved, but " + err;
  levels_ = levels;
  return "";
}

std::vector<WorkshopModel::Parameter> WorkshopModel::parameters() const {
  std::vector<Parameter> out;
  if (piece_ < 0) return out;
  const PieceEntry& entry = current()[size_t(piece_)];
  const Json overrides = overridesOf(entry);
  auto isSet = [&](const std::string& key) {
    return std::any_of(entry.overrides.begin(), entry.overrides.end(), [&](auto& kv) { return kv.first == key; });
  };
  content().inspect(entry.piece, &overrides, [&](platform::GameObject& root) {
    std::vector<platform::GameObject*> stack{&root};
    std::vector<platform::GameObject*> order;
    while (!stack.empty()) {
      platform::GameObject* o = stack.back();
      stack.pop_back();
      order.push_back(o);
      const auto kids = o->children();
      // Pushed in reverse so they come off the stack in order: a root with A (child A1) and B is
      // listed as root, A, A1, B.
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    }
    for (platform::GameObject* o : order) {
      const std::string path = pathBelow(o, &root);
      for (const auto& c : o->components()) {
        const platform::ComponentType* type = platform::Registry::instance().typeOf(*c);
        if (!type) continue;
        const auto exposed = exposedFields().find(type->name);
        if (exposed == exposedFields().end()) continue;
        const std::string where = path.empty() ? entry.piece : path;
        // An enemy can also be left out of the road, through its object's own active flag and not
        // a field of the component.
        if (type->name == "Enemy") {
          const std::string key = path + ":GameObject.active";
          out.push_back({key, where + " on the road", "bool", o->activeSelf() ? "true" : "false", isSet(key)});
        }
        for (const auto& f : exposed->second) {
          const platform::FieldInfo* field = type->field(f.field);
          if (!field) continue;
          // The form setParameter takes. A Door on the piece's root has an empty path, giving
          // ":Door.leftBonus".
          const std::string key = path + ":" + type->name + "." + f.field;
          out.push_back({key, where + " " + f.label, f.kind, field->save(*c).dump(), isSet(key)});
        }
      }
    }
  });
  return out;
}

std::string WorkshopModel::measure(int runs) {
  if (job_) return "a measurement is under way";
  if (runs < 1) return "runs must be at least 1";
  // The runs play the level as it stands: a content folder of links to this one, with the
  // edited scene file in it.
  std::error_code ec;
  // The previous folder stays until the next measurement or the destructor; job_ is null here, so
  // no job of this model uses it.
  if (!measureContent_.empty()) fs::remove_all(measureContent_, ec);
  std::string pattern = (fs::temp_directory_path(ec) / "crowdrun-workshop-XXXXXX").string();
#ifdef __EMSCRIPTEN__
  return "measuring needs child processes, which the browser has not";
#else
  if (!mkdtemp(pattern.data())) return "cannot make a folder for the measurement";
#endif
  measureContent_ = pattern;
  const fs::path root = fs::absolute(content().root(), ec);
  const fs::path edited = fs::absolute(file_.path(), ec);
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    const fs::path target = measureContent_ / entry.path().filename();
    // Other entries of the content root are linked whole. The scene file's folder has to be a real
    // one, so that one file in it can differ; this expects the file directly inside a folder of
    // the root.
    if (entry.path() != edited.parent_path()) {
      fs::create_symlink(entry.path(), target, ec);
      continue;
    }
    fs::create_directory(target, ec);
    for (const auto& inner : fs::directory_iterator(entry.path(), ec)) {
      // Skipped because opening a link for writing would change the real scene file.
      if (inner.path().filename() != edited.filename())
        fs::create_symlink(inner.path(), target / inner.path().filename(), ec);
    }
    std::ofstream(target / edited.filename(), std::ios::binary) << file_.textWith(levels_);
  }
  MeasureRequest request;
  request.level = level_;
  request.runs = runs;
  request.contentDir = measureContent_.string();
  job_ = std::make_unique<MeasureJob>(request);
  if (auto err = job_->start(); !err.empty()) {
    job_.reset();
    return err;
  }
  measuredLevel_ = level_;
  return "";
}

bool WorkshopModel::pollMeasure() {
  if (!job_ || !job_->poll()) return false;
  measurement_ = job_->result();
  job_.reset();
  return true;
}

void WorkshopModel::waitMeasure() {
  if (!job_) return;
  job_->wait();
  pollMeasure();
}

int WorkshopModel::measureDone() const { return job_ ? job_->runsDone() : 0; }
int WorkshopModel::measureTotal() const { return job_ ? job_->runsTotal() : 0; }

std::string WorkshopModel::stateJson() const {
  Json pieces = Json::array();
  for (const auto& e : current()) pieces.push_back(Json::parse(entryJson(e)));
  Json params = Json::array();
  for (const auto& p : parameters())
    params.push_back({{"key", p.key}, {"label", p.label}, {"kind", p.kind}, {"value", Json::parse(p.value)},
                      {"overridden", p.overridden}});
  // Level and piece count from 1 here, unlike in the model: 0 as piece means none selected.
  // measurement is null until one has completed.
  Json j = {{"levels", levels_.size()},
            {"level", level_ + 1},
            {"theme", file_.themes().of(level_)},
            {"piece", piece_ + 1},
            {"pieces", pieces},
            {"parameters", params},
            {"dirty", dirty()},
            {"canUndo", canUndo()},
            {"canRedo", canRedo()},
            {"measuring", measuring()}};
  j["measurement"] = measurement_ ? Json::parse(measurementJson(*measurement_)) : Json();
  return j.dump();
}

}  // namespace game
