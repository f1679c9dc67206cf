/*
 * Reads the level sequences out of a scene file and produces the file's text with edited ones in
 * their place. The file is parsed for its meaning, but the array is also located in the raw text,
 * so that only this span is rewritten and the rest is copied as it stands. Opening has to succeed
 * before text is built, since the span and indentation come from there. The file lock is
 * implemented here too and works independently of the parsing.
 */
#include "workshop/LevelFile.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "workshop/FileLock.h"

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace game {

using OrderedJson = nlohmann::ordered_json;

namespace {

// Compact JSON in the file's own spacing: ", " between items, ": " after keys.
void writeCompact(const OrderedJson& j, std::string& out) {
  // Objects and arrays recurse, and anything else is dumped as it is: {"a":[1,2]} comes out as
  // {"a": [1, 2]}. Invalid UTF-8 in a string value is replaced instead of throwing.
  if (j.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [key, value] : j.items()) {
      if (!first) out += ", ";
      first = false;
      out += OrderedJson(key).dump() + ": ";
      writeCompact(value, out);
    }
    out += '}';
  } else if (j.is_array()) {
    out += '[';
    for (size_t i = 0; i < j.size(); ++i) {
      if (i) out += ", ";
      writeCompact(j[i], out);
    }
    out += ']';
  } else {
    out += j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
  }
}

// The index one past the bracket that closes the one at `open`; npos when it never closes.
size_t closing(const std::string& text, size_t open) {
  // One depth serves both kinds of bracket, which is enough because open has already parsed the
  // text as valid JSON. Brackets inside strings are skipped, and a backslash skips the next
  // character, so an escaped quote does not end the string.
  int depth = 0;
  bool inString = false;
  for (size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') inString = true;
    if (c == '[' || c == '{') ++depth;
    if ((c == ']' || c == '}') && --depth == 0) return i + 1;
  }
  return std::string::npos;
}

// Depth first, a node's own components before its children, and the first match wins. The pointer
// leads into the document passed in and is valid only as long as that document lives.
const OrderedJson* findRoadManager(const OrderedJson& node) {
  if (!node.is_object()) return nullptr;
  if (node.contains("components") && node["components"].is_array()) {
    for (const auto& c : node["components"])
      if (c.is_object() && c.value("type", "") == "RoadManager") return &c;
  }
  if (node.contains("children") && node["children"].is_array()) {
    for (const auto& child : node["children"])
      if (const auto* found = findRoadManager(child)) return found;
  }
  return nullptr;
}

const OrderedJson* findTheme(const OrderedJson& node) {
  if (!node.is_object()) return nullptr;
  if (node.contains("components") && node["components"].is_array()) {
    for (const auto& c : node["components"])
      if (c.is_object() && c.value("type", "") == "LevelTheme") return &c;
  }
  if (node.contains("children") && node["children"].is_array()) {
    for (const auto& child : node["children"])
      if (const auto* found = findTheme(child)) return found;
  }
  return nullptr;
}

}  // namespace

std::string ThemeInfo::of(int level) const {
  if (names.empty()) return "";
  // With five levels per theme and three names, level 12 gives 12 / 5 = 2, the third name, and
  // level 17 gives 3 % 3 = 0, the first again. Negative levels count as 0, and the divisor is at
  // least 1.
  return names[size_t(std::max(0, level) / std::max(1, levelsPerTheme)) % names.size()];
}

std::string entryJson(const PieceEntry& entry) {
  // A piece without overrides is written as a bare string, the short form that open also accepts.
  if (entry.overrides.empty()) return OrderedJson(entry.piece).dump();
  OrderedJson overrides = OrderedJson::object();
  // Each value has to be valid JSON text, otherwise parse throws. If a key is repeated, the last
  // value wins.
  for (const auto& [key, value] : entry.overrides) overrides[key] = OrderedJson::parse(value);
  std::string out;
  writeCompact(OrderedJson{{"piece", entry.piece}, {"overrides", overrides}}, out);
  return out;
}

std::string LevelFile::open(const std::filesystem::path& file) {
  path_ = file;
  std::ifstream in(file, std::ios::binary);
  if (!in) return file.string() + ": cannot be read";
  std::stringstream buffer;
  buffer << in.rdbuf();
  text_ = buffer.str();
  // With exceptions off, broken JSON comes back as a discarded value, which the next line turns
  // into an error message.
  const OrderedJson doc = OrderedJson::parse(text_, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("objects")) return file.string() + ": not a scene file";
  const OrderedJson* road = nullptr;
  const OrderedJson* theme = nullptr;
  for (const auto& o : doc["objects"]) {
    if (!road) road = findRoadManager(o);
    if (!theme) theme = findTheme(o);
  }
  if (!road || !road->contains("levelSequences") || !(*road)["levelSequences"].is_array())
    return file.string() + ": no road manager with levelSequences";
  const std::string key = "\"levelSequences\": [";
  // The search is for the exact spelling, spacing included. A second occurrence is refused because
  // the text alone would not tell which one belongs to the road manager.
  begin_ = text_.find(key);
  if (begin_ == std::string::npos || text_.find(key, begin_ + 1) != std::string::npos)
    return file.string() + ": the levelSequences array must appear once, as \"levelSequences\": [";
  // On the file's first line rfind gives npos, and adding 1 wraps it to 0, the start of the text.
  const size_t lineStart = text_.rfind('\n', begin_) + 1;
  indent_ = text_.substr(lineStart, begin_ - lineStart);
  if (indent_.find_first_not_of(' ') != std::string::npos)
    return file.string() + ": levelSequences must start its line";
  // Moves from the key's opening quote to its last character, the '[', where closing has to start
  // counting.
  begin_ += key.size() - 1;
  end_ = closing(text_, begin_);
  if (end_ == std::string::npos) return file.string() + ": levelSequences never closes";
  finish_ = road->value("finishChunk", "");
  levels_.clear();
  for (const auto& sequence : (*road)["levelSequences"]) {
    Level level;
    if (sequence.is_object() && sequence.contains("chunks") && sequence["chunks"].is_array()) {
      for (const auto& entry : sequence["chunks"]) {
        PieceEntry e;
        if (entry.is_string()) {
          e.piece = entry.get<std::string>();
        } else if (entry.is_object()) {
          e.piece = entry.value("piece", "");
          if (entry.contains("overrides") && entry["overrides"].is_object()) {
            // The value is stored without spaces, [1,2], and entryJson parses it again to write it
            // as [1, 2].
            for (const auto& [k, v] : entry["overrides"].items()) e.overrides.emplace_back(k, v.dump());
          }
        }
        level.push_back(std::move(e));
      }
    }
    // A sequence without a chunks array becomes an empty level, so the indices still match the
    // file's.
    levels_.push_back(std::move(level));
  }
  if (theme) {
    themes_.levelsPerTheme = theme->value("levelsPerTheme", 5);
    if (theme->contains("themes") && (*theme)["themes"].is_array()) {
      for (const auto& t : (*theme)["themes"]) themes_.names.push_back(t.value("name", "?"));
    }
  }
  return "";
}

std::string LevelFile::textWith(const std::vector<Level>& levels) const {
  const std::string in1 = indent_ + "  ", in2 = in1 + "  ", in3 = in2 + "  ";
  std::string out = "[";
  for (size_t l = 0; l < levels.size(); ++l) {
    out += (l ? ",\n" : "\n") + in1 + "{\n" + in2 + "\"chunks\": [";
    const Level& level = levels[l];
    for (size_t i = 0; i < level.size(); ++i) out += (i ? ",\n" : "\n") + in3 + entryJson(level[i]);
    // An empty level closes on the same line, as "chunks": [], while a filled one puts the bracket
    // on its own line.
    out += level.empty() ? "]\n" : "\n" + in2 + "]\n";
    out += in1 + "}";
  }
  out += levels.empty() ? "]" : "\n" + indent_ + "]";
  // end_ is one past the old ']', so the old array goes out whole and the new text brings its own
  // brackets.
  return text_.substr(0, begin_) + out + text_.substr(end_);
}

FileLock::~FileLock() {
#ifndef __EMSCRIPTEN__
  if (fd_ >= 0) close(fd_);
#endif
}

std::string FileLock::acquire(const std::filesystem::path& file) {
#ifdef __EMSCRIPTEN__
  (void)file;
  // There is no locking on this platform. The 0 only makes held() true, and the destructor does
  // not close it here.
  fd_ = 0;
  return "";
#else
  // The file itself carries the lock: no lock file is left in the content folder.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "cannot open " + file.string();
  // LOCK_NB makes a taken lock fail at once instead of waiting. flock ties the lock to this open
  // of the file, so a second open conflicts even in the same process, including a repeated acquire
  // on a file that has not been replaced.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return file.string() + " is being edited in another workshop";
  }
  // The old descriptor is closed only now, so a failed attempt above leaves the earlier lock in
  // force.
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  return "";
#endif
}

}  // namespace game
