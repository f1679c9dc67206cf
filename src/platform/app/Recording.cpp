/*
 * Writes a run as JSON lines and reads it back. A header line comes first, then frames and
 * --control lines in the order they happened, then an end line. Frame lines hold only what
 * changed: Recorder compares each input with the one before, and the loader applies each line to a
 * running frame. Both sides must therefore start from the same default input and header clock, and
 * agree on the short field names.
 */
#include "platform/app/Recording.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>

namespace platform {

namespace {
using Json = nlohmann::json;
// Must match the header's "recording" field; another word here would refuse the files already
// written.
constexpr const char* kMagic = "crowdrun";
// One bit set for each key: with 5 keys, (1 << 5) - 1 = 31. The shift needs Key::Count to stay
// below 64.
constexpr uint64_t kKeyBits = (uint64_t(1) << size_t(Key::Count)) - 1;

// Building a Json from a string checks nothing; dump() is what throws on bytes that are not UTF-8.
bool isUtf8(const std::string& text) {
  try {
    (void)Json(text).dump();
    return true;
  } catch (const Json::exception&) {
    return false;
  }
}

// Text as JSON: a string when it is UTF-8, else its bytes in hex, so every byte comes back.
Json textJson(const std::string& text) {
  if (isUtf8(text)) return text;
  static const char* const kDigits = "0123456789abcdef";
  std::string hex;
  // Unsigned, so a byte above 127 cannot become a negative index into the digits.
  for (const unsigned char c : text) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return Json{{"hex", hex}};
}

// Reverses textJson and takes only its two shapes: a plain string, or an object with "hex" alone,
// in lower-case digit pairs. For example "c3" becomes 12 * 16 + 3 = 195. After a failure out may
// hold part of the text.
bool textFrom(const Json& j, std::string& out) {
  if (j.is_string()) return out = j.get<std::string>(), true;
  if (!j.is_object() || j.size() != 1 || !j.contains("hex") || !j["hex"].is_string()) return false;
  const std::string hex = j["hex"].get<std::string>();
  if (hex.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    int value = 0;
    for (size_t k = i; k < i + 2; ++k) {
      const char c = hex[k];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return false;
      value = value * 16 + digit;
    }
    out += char(value);
  }
  return true;
}

// Checks the range, ends included, while the number is still a double, so narrowing to float
// cannot overflow. NaN would pass both comparisons, hence isfinite.
bool floatFrom(const Json& j, float lo, float hi, float& out) {
  if (!j.is_number()) return false;
  const double d = j.get<double>();
  if (!std::isfinite(d) || d < lo || d > hi) return false;
  out = float(d);
  return true;
}

bool vec2From(const Json& j, float lo, float hi, Vec2& out) {
  return j.is_array() && j.size() == 2 && floatFrom(j[0], lo, hi, out.x) && floatFrom(j[1], lo, hi, out.y);
}

bool int64From(const Json& j, int64_t& out) {
  // The parser stores non-negative integers as unsigned, so they come this way; one above
  // INT64_MAX is refused instead of wrapping to a negative. Fractions fail both tests.
  if (j.is_number_unsigned()) {
    if (j.get<uint64_t>() > uint64_t(INT64_MAX)) return false;
    return out = int64_t(j.get<uint64_t>()), true;
  }
  if (!j.is_number_integer()) return false;
  return out = j.get<int64_t>(), true;
}

bool keysFrom(const Json& j, std::bitset<size_t(Key::Count)>& out) {
  // The bitset would silently drop bits beyond its size, so masks with unknown keys are refused
  // first.
  if (!j.is_number_unsigned() || j.get<uint64_t>() > kKeyBits) return false;
  out = std::bitset<size_t(Key::Count)>(j.get<uint64_t>());
  return true;
}

Json storeJson(const Store& store) {
  Json list = Json::array();
  for (const auto& key : store.keys()) {
    const auto value = store.find(key);
    if (!value) continue;
    // Whatever is not an int32_t is taken to be a string; a third type in StoreValue would make
    // std::get throw here.
    const Json v = std::holds_alternative<int32_t>(*value) ? Json(std::get<int32_t>(*value))
                                                           : Json{{"text", textJson(std::get<std::string>(*value))}};
    list.push_back(Json::array({textJson(key), v}));
  }
  return list;
}

// The store snapshot: [[key, 12], [key, {"text": ...}], ...].
std::string storeFrom(const Json& j, Recording& out) {
  if (!j.is_array()) return "\"store\" is not a list";
  for (const Json& pair : j) {
    std::string key, text;
    if (!pair.is_array() || pair.size() != 2 || !textFrom(pair[0], key)) return "a stored key is damaged";
    const Json& v = pair[1];
    if (v.is_number_integer() && v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX) {
      out.store.emplace_back(key, int32_t(v.get<int64_t>()));
    } else if (v.is_object() && v.contains("text") && textFrom(v["text"], text)) {
      out.store.emplace_back(key, text);
    } else {
      return "the stored value of \"" + key + "\" is damaged";
    }
  }
  return "";
}

std::string headerFrom(const Json& j, Recording& out) {
  if (!j.contains("format") || !j["format"].is_number_integer()) return "it has no format number";
  // Checked before the other fields, and only an exact match passes, so a change to the line
  // layout needs a new kFormat.
  if (j["format"].get<int64_t>() != Recording::kFormat) {
    return "it is of recording format " + j["format"].dump() + ", this program reads format " +
           std::to_string(Recording::kFormat);
  }
  if (!j.contains("args") || !j["args"].is_array()) return "it has no command line";
  for (const Json& a : j["args"]) {
    std::string arg;
    if (!textFrom(a, arg)) return "its command line is damaged";
    out.args.push_back(arg);
  }
  if (!j.contains("windowed") || !j["windowed"].is_boolean()) return "it does not say whether it ran in a window";
  out.windowed = j["windowed"].get<bool>();
  if (!j.contains("clock") || !int64From(j["clock"], out.clockNs)) return "it has no start time";
  if (!j.contains("store")) return "it has no store";
  return storeFrom(j["store"], out);
}

// A frame line holds its length, its wall-clock step and what changed since the frame before.
std::string frameFrom(const Json& j, Recording::Frame& frame) {
  // Stays 0 when the line has no "c", which means the wall clock did not move since the frame
  // before.
  int64_t step = 0;
  for (const auto& [key, value] : j.items()) {
    bool good = true;
    if (key == "dt") {
      good = floatFrom(value, 0.0f, 1.0f, frame.dt);
    } else if (key == "c") {
      good = int64From(value, step);
    } else if (key == "d") {
      // The comma makes the result true once the value is stored; otherwise a pointer going up,
      // "d": false, would count as damaged.
      good = value.is_boolean() && (frame.input.pointerDown = value.get<bool>(), true);
    } else if (key == "p") {
      good = vec2From(value, -1e7f, 1e7f, frame.input.pointer);
    } else if (key == "h") {
      good = keysFrom(value, frame.input.keysHeld);
    } else if (key == "k") {
      good = keysFrom(value, frame.input.keysPressed);
    } else if (key == "x") {
      good = floatFrom(value, -1.0f, 1.0f, frame.input.horizontalRaw);
    } else if (key == "s") {
      good = vec2From(value, 1.0f, 1e5f, frame.input.screenSize);
    } else {
      // Unknown fields stop the load, so a field added to Recorder::frame needs a branch here too.
      return "a frame with an unknown field \"" + key + "\"";
    }
    if (!good) return "a frame's \"" + key + "\" is damaged";
  }
  frame.clockNs += step;
  return "";
}

// Tells lines apart by their key: "dt" marks a frame, while "control" and "end" must stand alone.
// The caller passes the same last for every line, since a frame line makes sense only on top of
// the one before.
std::string entryFrom(const Json& j, Recording& out, Recording::Frame& last) {
  if (!j.is_object()) return "not an object";
  if (out.ended) return "a line after the end";
  if (j.contains("dt")) {
    // Keys pressed belong to their frame only; the rest holds until it changes.
    last.input.keysPressed.reset();
    if (auto err = frameFrom(j, last); !err.empty()) return err;
    // Stores a full copy, so a replay can use each entry without looking back.
    out.entries.emplace_back(last);
    return "";
  }
  if (j.contains("control") && j.size() == 1) {
    std::string line;
    if (!textFrom(j["control"], line)) return "a damaged --control line";
    out.entries.emplace_back(line);
    return "";
  }
  if (j.contains("end") && j.size() == 1) {
    const Json& e = j["end"];
    if (!e.is_object() || !e.contains("frames") || !int64From(e["frames"], out.endFrames) || !e.contains("hash") ||
        !e["hash"].is_string())
      return "a damaged end";
    const std::string hex = e["hash"].get<std::string>();
    char* stop = nullptr;
    out.endHash = std::strtoull(hex.c_str(), &stop, 16);
    // strtoull stops at the first character it cannot use, so stop must have reached the end; the
    // length must be the 16 digits that Recorder::end writes.
    if (hex.size() != 16 || stop != hex.c_str() + hex.size()) return "a damaged end hash";
    out.ended = true;
    return "";
  }
  return "neither a frame, a --control line nor the end";
}
}  // namespace

// Looks at the command word alone, so "store get" and "clock now" count along with the forms that
// change something. A new command that changes state must be added here to be replayed.
bool controlChangesState(const std::string& command) {
  return command == "set" || command == "call" || command == "static" || command == "store" || command == "clock" ||
         command == "ads";
}

// Replaces out at once and fills it as lines pass, so after an error it may hold part of a run. A
// file without an end line still loads, with ended left false.
std::string loadRecording(const std::filesystem::path& file, Recording& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return file.string() + ": cannot be read";
  out = Recording{};
  std::string line;
  if (!std::getline(in, line)) return file.string() + " is not a crowdrun recording (it is empty)";
  // With exceptions off, bad JSON comes back as a discarded value, tested below.
  const Json header = Json::parse(line, nullptr, false);
  if (header.is_discarded() || !header.is_object() || header.value("recording", "") != kMagic)
    return file.string() + " is not a crowdrun recording";
  if (auto err = headerFrom(header, out); !err.empty()) return file.string() + ": " + err;
  Recording::Frame last;
  // Steps add up from the header's clock: a start of 1000 with steps 16 and 17 gives 1016 and
  // 1033.
  last.clockNs = out.clockNs;
  for (size_t number = 2; std::getline(in, line); ++number) {
    const Json j = Json::parse(line, nullptr, false);
    const std::string err = j.is_discarded() ? "not JSON" : entryFrom(j, out, last);
    if (!err.empty()) return file.string() + ":" + std::to_string(number) + ": " + err;
  }
  return "";
}

Recorder::~Recorder() {
  if (file_) std::fclose(file_);
}

std::string Recorder::open(const std::filesystem::path& file) {
  file_ = std::fopen(file.c_str(), "wb");
  if (!file_) return "cannot write \"" + file.string() + "\"";
  return "";
}

void Recorder::writeLine(const std::string& line) {
  // Without an open file nothing is written, though frame() still counts.
  if (!file_) return;
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fputc('\n', file_);
  // Hands each line to the system at once; lines left in the C buffer would be lost in a crash.
  std::fflush(file_);
}

// Must come after open and before the first frame, since it writes the header and sets the values
// that frame compares with.
void Recorder::begin(const std::vector<std::string>& args, bool windowed, int64_t clockNs, const Store& store) {
  Json a = Json::array();
  for (const auto& arg : args) a.push_back(textJson(arg));
  writeLine(Json{{"recording", kMagic},
                 {"format", Recording::kFormat},
                 {"args", a},
                 {"windowed", windowed},
                 {"clock", clockNs},
                 {"store", storeJson(store)}}
                .dump());
  lastClockNs_ = clockNs;
  // The loader starts from the same default, so the first frame line carries whatever differs from
  // it.
  last_ = InputFrame{};
}

// If only the pointer moved to (3, 4), the line has "dt" and "p": [3, 4] and the loader carries
// the rest over. "dt" is written every time because it marks the line as a frame.
void Recorder::frame(const InputFrame& input, float dt, int64_t clockNs) {
  Json j{{"dt", dt}};
  if (clockNs != lastClockNs_) j["c"] = clockNs - lastClockNs_;
  if (input.pointerDown != last_.pointerDown) j["d"] = input.pointerDown;
  if (input.pointer != last_.pointer) j["p"] = {input.pointer.x, input.pointer.y};
  if (input.keysHeld != last_.keysHeld) j["h"] = input.keysHeld.to_ulong();
  // Not compared with the last frame: the loader clears pressed keys on each frame, so the same
  // press in two frames running must be written twice.
  if (input.keysPressed.any()) j["k"] = input.keysPressed.to_ulong();
  if (input.horizontalRaw != last_.horizontalRaw) j["x"] = input.horizontalRaw;
  if (input.screenSize != last_.screenSize) j["s"] = {input.screenSize.x, input.screenSize.y};
  writeLine(j.dump());
  ++frames_;
  last_ = input;
  lastClockNs_ = clockNs;
}

void Recorder::control(const std::string& line) { writeLine(Json{{"control", textJson(line)}}.dump()); }

void Recorder::end(uint64_t hash) {
  // Sixteen digits and the closing zero. Padding matters, as the loader refuses other lengths: 255
  // becomes "00000000000000ff".
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  writeLine(Json{{"end", {{"frames", frames_}, {"hash", hex}}}}.dump());
}

}  // namespace platform
