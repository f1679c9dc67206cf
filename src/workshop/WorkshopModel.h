#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "workshop/FileLock.h"
#include "workshop/LevelFile.h"
#include "workshop/Measure.h"

namespace game {

// What the workshop edits and how: the levels of the game scene's file, the selection, undo and
// redo, the checks every edit passes, the measurement and the save. Every operation returns ""
// or why it was refused (nothing changes then).
class WorkshopModel {
 public:
  WorkshopModel();
  ~WorkshopModel();

  // Locks the scene file holding the levels, so that no other workshop edits it.
  std::string lock(const std::filesystem::path& file);
  // Opens (and locks, if not yet) the scene file holding the levels.
  std::string open(const std::filesystem::path& file);
  const LevelFile& file() const { return file_; }
  const std::vector<Level>& levels() const { return levels_; }
  const Level& current() const { return levels_.at(size_t(level_)); }
  int level() const { return level_; }
  int piece() const { return piece_; }  // -1: none
  // The road pieces that can be laid (templates with a RoadChunk, the finish piece aside).
  const std::vector<std::string>& palette() const { return palette_; }
  float pieceLength(const std::string& piece) const;

  std::string selectLevel(int index);
  std::string selectPiece(int index);
  std::string addLevel();
  // Inserts after the selected piece (at the start when none is), and selects it.
  std::string insert(const std::string& piece);
  std::string remove();
  std::string moveTo(int index);
  std::string duplicate();
  // Sets one override of the selected piece ("null" clears it), checked on a copy of the piece.
  std::string setParameter(const std::string& key, const std::string& json);
  // Several in one edit (one undo step): a gate set by hand also stops drawing its bonuses.
  std::string setParameters(const std::vector<std::pair<std::string, std::string>>& values);
  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  std::string undo();
  std::string redo();
  // Checks the whole file as the validator would, then writes it in place; an invalid file
  // is never written.
  std::string save();
  bool dirty() const { return !file_.unchanged(levels_); }
  // Changes with every edit, undo and redo: what shows the road rebuilds when it moves.
  int revision() const { return revision_; }

  // A parameter a piece exposes: gate bonuses, hazard patrols, enemies.
  struct Parameter {
    std::string key;    // "path:Component.field"
    std::string label;  // "Door right gate"
    std::string kind;   // "bool", "bonus", "float", "range", "int"
    std::string value;  // JSON text, the override's if set, else the template's
    bool overridden = false;
  };
  std::vector<Parameter> parameters() const;

  // Measures the selected level as it stands (unsaved edits too) at the three skills.
  std::string measure(int runs);
  bool measuring() const { return job_ != nullptr; }
  // Between frames: reaps the runs; true once a measurement has completed this call.
  bool pollMeasure();
  void waitMeasure();
  int measureDone() const;
  int measureTotal() const;
  const std::optional<Measurement>& measurement() const { return measurement_; }
  int measuredLevel() const { return measuredLevel_; }

  // Everything a test or a script reads back, as one JSON object.
  std::string stateJson() const;

 private:
  void edit(std::vector<Level> next, int piece);
  std::string checkLevel(const Level& level) const;

  LevelFile file_;
  FileLock lock_;
  std::vector<Level> levels_;
  int level_ = 0;
  int piece_ = -1;
  int revision_ = 0;
  struct Snapshot {
    std::vector<Level> levels;
    int level = 0, piece = -1;
  };
  std::vector<Snapshot> undo_, redo_;
  std::vector<std::string> palette_;
  std::vector<std::pair<std::string, float>> lengths_;
  std::unique_ptr<MeasureJob> job_;
  std::filesystem::path measureContent_;
  std::optional<Measurement> measurement_;
  int measuredLevel_ = -1;
};

}  // namespace game
