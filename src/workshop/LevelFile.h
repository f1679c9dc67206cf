#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace game {

// One entry of a level as the workshop edits it: the piece's template and its overrides, each
// a key "path:Component.field" with its value as compact JSON text, in the order they were set.
struct PieceEntry {
  std::string piece;
  std::vector<std::pair<std::string, std::string>> overrides;
  bool operator==(const PieceEntry&) const = default;
};
using Level = std::vector<PieceEntry>;

struct ThemeInfo {
  std::vector<std::string> names;
  int levelsPerTheme = 5;
  std::string of(int level) const;
};

// The game scene's file as the workshop reads and writes it: the level sequences of its road
// manager, everything else kept byte for byte. Written back, the sequences keep the file's
// layout (its indentation, the keys in their order) with one piece a line.
class LevelFile {
 public:
  // "" or why the file cannot be edited.
  std::string open(const std::filesystem::path& file);
  const std::filesystem::path& path() const { return path_; }
  const std::vector<Level>& levels() const { return levels_; }
  const ThemeInfo& themes() const { return themes_; }
  const std::string& finishPiece() const { return finish_; }
  // The file's text with these levels in place of its own.
  std::string textWith(const std::vector<Level>& levels) const;
  // The file is unchanged by writing these levels (a level as it was read writes as it was).
  bool unchanged(const std::vector<Level>& levels) const { return textWith(levels) == text_; }

 private:
  std::filesystem::path path_;
  std::string text_;
  size_t begin_ = 0, end_ = 0;  // the levelSequences array, '[' to ']' inclusive
  std::string indent_;          // of the line holding "levelSequences"
  std::vector<Level> levels_;
  ThemeInfo themes_;
  std::string finish_;
};

// The JSON value of one override (the compact text form of a piece entry's overrides).
std::string entryJson(const PieceEntry& entry);

}  // namespace game
