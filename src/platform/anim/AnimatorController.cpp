/*
 * Turns controller JSON into a shared, read-only AnimatorController and keeps the results by file
 * path. A lookup by name builds the path, reads the file, parses the text as JSON and hands it to
 * the parser. The parser fills a fresh controller in a fixed order: parameters, states, entry,
 * transitions, because the later sections are stored as indices into the earlier ones. A broken
 * rule is thrown as a Failure inside the parser and leaves parse() as a null controller with an
 * error text, so callers check the result instead of catching it.
 */
#include "platform/anim/AnimatorController.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <utility>

#include "platform/anim/AnimatorControllerLibrary.h"
#include "platform/core/Log.h"
#include "platform/data/Codecs.h"
#include "platform/data/Content.h"
#include "platform/data/JsonText.h"

namespace platform {

using nlohmann::json;

namespace {

// Not derived from std::exception, so only a handler for this very type catches it;
// AnimatorController::parse has that handler.
struct Failure {
  std::string message;
};

// The place is a path inside the document and parse() puts the source in front, giving for example
// "hero.json: states[1].speed: must not be negative".
[[noreturn]] void fail(const std::string& where, const std::string& what) { throw Failure{where + ": " + what}; }

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Works for parameters and states alike, as both have a name. Error texts use it to show the valid
// choices, with "none" for an empty list.
template <typename Named>
std::string nameList(const std::vector<Named>& items) {
  std::string list;
  for (const Named& item : items) list += (list.empty() ? "" : ", ") + item.name;
  return list.empty() ? "none" : list;
}

// Refusing unlisted keys makes a misspelt optional key, such as "exittime", fail the load;
// otherwise its default would apply without notice. The result is the argument itself, so a call
// can wrap an expression.
const json& requireObject(const json& value, const std::string& where,
                          std::initializer_list<std::string_view> allowed) {
  if (!value.is_object()) fail(where, "must be an object");
  for (const auto& [key, unused] : value.items()) {
    bool known = false;
    for (std::string_view name : allowed) known = known || key == name;
    if (!known) fail(where, "unknown key " + inQuotes(key));
  }
  return value;
}

// The result refers into parent and is valid only as long as parent is. An empty array passes; a
// caller that needs elements checks for them itself.
const json& requireArray(const json& parent, const char* key, const std::string& where) {
  if (!parent.contains(key)) fail(where, std::string("missing ") + inQuotes(key));
  const json& value = parent.at(key);
  if (!value.is_array()) fail(where + "." + key, "must be an array");
  return value;
}

std::string requireString(const json& parent, const char* key, const std::string& where) {
  if (!parent.contains(key)) fail(where, std::string("missing ") + inQuotes(key));
  const json& value = parent.at(key);
  // The type test must come first: get_ref throws the JSON library's own exception on a mismatch,
  // and parse() catches only Failure.
  if (!value.is_string() || value.get_ref<const std::string&>().empty())
    fail(where + "." + key, "must be a non-empty string");
  return value.get<std::string>();
}

float optionalFloat(const json& parent, const char* key, const std::string& where, float fallback) {
  // Only an absent key takes the fallback. An explicit null is present, so it fails the number
  // test below.
  if (!parent.contains(key)) return fallback;
  const json& value = parent.at(key);
  if (!value.is_number()) fail(where + "." + key, "must be a number");
  float number = fallback;
  if (const std::string err = floatNumber(value, number); !err.empty())
    fail(where + "." + key, "must be a number a float can hold");
  return number;
}

int optionalInt(const json& parent, const char* key, const std::string& where, int fallback) {
  if (!parent.contains(key)) return fallback;
  const json& value = parent.at(key);
  int number = fallback;
  // The library stores 2.0 as a floating-point number, so it is refused here even though its value
  // is whole. wholeNumber then rejects integers outside the range of int.
  if (!value.is_number_integer() || !wholeNumber(value, number).empty())
    fail(where + "." + key, "must be a whole number that fits an int");
  return number;
}

bool optionalBool(const json& parent, const char* key, const std::string& where, bool fallback) {
  if (!parent.contains(key)) return fallback;
  const json& value = parent.at(key);
  if (!value.is_boolean()) fail(where + "." + key, "must be true or false");
  return value.get<bool>();
}

// indexed("states", 2) gives "states[2]", counting from 0 as the JSON array does.
std::string indexed(const char* list, std::size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

// Trigger is left out on purpose: a condition gets that mode from its parameter's type, not from
// the file's "mode" text.
const std::map<std::string, AnimatorConditionMode, std::less<>> kModes{
    {"equals", AnimatorConditionMode::Equals},
    {"notEquals", AnimatorConditionMode::NotEquals},
    {"greater", AnimatorConditionMode::Greater},
    {"less", AnimatorConditionMode::Less},
};

}  // namespace

// Reads the controller file format:
// { "parameters": [{"name", "type": "int"|"trigger", "default"}],
//   "states": [{"name", "clip", "speed", "loop", "length"}], "entry": state name (first state
//   when absent), "transitions": [{"from": state or "Any", "to", "blend", "exitTime", "toSelf",
//   "conditions": [{"parameter", "mode": "equals"|"notEquals"|"greater"|"less", "value"}]}] }
// A trigger condition names only its parameter.
class AnimatorControllerParser {
 public:
  explicit AnimatorControllerParser(AnimatorController& out) : out_(out) {}

  void parse(const json& data) {
    requireObject(data, "controller", {"parameters", "states", "entry", "transitions"});
    parseParameters(requireArray(data, "parameters", "controller"));
    parseStates(requireArray(data, "states", "controller"));
    // Checked before the entry is read, so that the default entry index 0 is a real state when
    // "entry" is absent.
    if (out_.states_.empty()) fail("states", "a controller needs at least one state");
    if (data.contains("entry")) out_.entry_ = stateNamed(requireString(data, "entry", "controller"), "entry");
    if (data.contains("transitions")) parseTransitions(requireArray(data, "transitions", "controller"));
  }

 private:
  void parseParameters(const json& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string where = indexed("parameters", i);
      const json& entry = requireObject(list[i], where, {"name", "type", "default"});
      AnimatorParameter parameter;
      parameter.name = requireString(entry, "name", where);
      const std::string type = requireString(entry, "type", where);
      // The "int" case assigns nothing because AnimatorParameter already starts as Int.
      if (type == "trigger")
        parameter.type = AnimatorParameterType::Trigger;
      else if (type != "int")
        fail(where + ".type", "unknown type " + inQuotes(type) + " (int, trigger)");
      // Tests for presence, not value, so even "default": 0 is refused on a trigger.
      if (parameter.type == AnimatorParameterType::Trigger && entry.contains("default"))
        fail(where + ".default", "a trigger has no default");
      parameter.defaultValue = optionalInt(entry, "default", where, 0);
      // Must run before the push_back, or the parameter would find itself and count as its own
      // duplicate.
      if (out_.parameterIndex(parameter.name) >= 0) fail(where, "duplicate parameter " + inQuotes(parameter.name));
      out_.parameters_.push_back(std::move(parameter));
    }
  }

  void parseStates(const json& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string where = indexed("states", i);
      const json& entry = requireObject(list[i], where, {"name", "clip", "speed", "loop", "length"});
      AnimatorStateInfo state;
      state.name = requireString(entry, "name", where);
      state.clip = requireString(entry, "clip", where);
      state.speed = optionalFloat(entry, "speed", where, 1.0f);
      state.loop = optionalBool(entry, "loop", where, true);
      state.length = optionalFloat(entry, "length", where, 1.0f);
      // Speed 0 is allowed, but length 0 is not: length turns seconds into normalised clip time,
      // which a clip of no length does not have.
      if (state.speed < 0.0f) fail(where + ".speed", "must not be negative");
      if (state.length <= 0.0f) fail(where + ".length", "must be positive");
      // A transition's "from" is compared with "Any" before states are looked up, so a state of
      // that name could never be a source.
      if (state.name == "Any") fail(where + ".name", "\"Any\" is reserved for any-state transitions");
      if (out_.stateIndex(state.name) >= 0) fail(where, "duplicate state " + inQuotes(state.name));
      out_.states_.push_back(std::move(state));
    }
  }

  void parseTransitions(const json& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string where = indexed("transitions", i);
      const json& entry = requireObject(list[i], where, {"from", "to", "conditions", "blend", "exitTime", "toSelf"});
      AnimatorTransition transition;
      const std::string from = requireString(entry, "from", where);
      // kAnyState is -1, the same value stateIndex returns for an absent name. They cannot be
      // confused, since stateNamed fails instead of returning -1.
      transition.from = from == "Any" ? AnimatorTransition::kAnyState : stateNamed(from, where + ".from");
      transition.to = stateNamed(requireString(entry, "to", where), where + ".to");
      transition.blend = optionalFloat(entry, "blend", where, 0.0f);
      transition.toSelf = optionalBool(entry, "toSelf", where, false);
      if (transition.blend < 0.0f) fail(where + ".blend", "must not be negative");
      // An absent exitTime stays an empty optional, which differs from an exit time of 0.
      if (entry.contains("exitTime")) {
        if (transition.from == AnimatorTransition::kAnyState)
          fail(where + ".exitTime", "an any-state transition has no clip to wait for");
        transition.exitTime = optionalFloat(entry, "exitTime", where, 0.0f);
      }
      if (entry.contains("conditions")) {
        const json& conditions = requireArray(entry, "conditions", where);
        for (std::size_t c = 0; c < conditions.size(); ++c)
          transition.conditions.push_back(parseCondition(conditions[c], where + "." + indexed("conditions", c)));
      }
      // An empty "conditions" array counts as no condition. The optional is tested for presence,
      // so "exitTime": 0 alone is enough to pass.
      if (transition.conditions.empty() && !transition.exitTime) fail(where, "needs a condition or an exit time");
      out_.transitions_.push_back(std::move(transition));
    }
  }

  AnimatorCondition parseCondition(const json& entry, const std::string& where) {
    requireObject(entry, where, {"parameter", "mode", "value"});
    const std::string name = requireString(entry, "parameter", where);
    AnimatorCondition condition;
    condition.parameter = out_.parameterIndex(name);
    // Must precede the use of the index just below, where -1 would read outside the vector.
    if (condition.parameter < 0)
      fail(where + ".parameter",
           "unknown parameter " + inQuotes(name) + " (parameters: " + nameList(out_.parameters_) + ")");
    // The parameter's type decides the condition's form: a trigger takes its name alone, an int
    // needs both mode and value.
    if (out_.parameters_[condition.parameter].type == AnimatorParameterType::Trigger) {
      if (entry.contains("mode") || entry.contains("value"))
        fail(where, "the trigger " + inQuotes(name) + " takes no mode or value");
      condition.mode = AnimatorConditionMode::Trigger;
      return condition;
    }
    const std::string mode = requireString(entry, "mode", where);
    const auto found = kModes.find(mode);
    if (found == kModes.end())
      fail(where + ".mode", "unknown mode " + inQuotes(mode) + " (equals, notEquals, greater, less)");
    // Makes the value mandatory, so the fallback 0 passed to optionalInt below is never used.
    if (!entry.contains("value")) fail(where, "missing \"value\"");
    condition.mode = found->second;
    condition.value = optionalInt(entry, "value", where, 0);
    return condition;
  }

  // Returns a valid index or throws, so callers store the result unchecked.
  int stateNamed(const std::string& name, const std::string& where) const {
    const int index = out_.stateIndex(name);
    if (index < 0) fail(where, "unknown state " + inQuotes(name) + " (states: " + nameList(out_.states_) + ")");
    return index;
  }

  AnimatorController& out_;
};

AnimatorControllerLoad AnimatorController::parse(const json& data, std::string source) {
  // Writable only while the parser fills it; the returned pointer is to const. On failure the
  // half-filled controller is dropped with this pointer.
  auto controller = std::make_shared<AnimatorController>();
  controller->source_ = std::move(source);
  try {
    AnimatorControllerParser(*controller).parse(data);
  } catch (const Failure& failure) {
    // The text comes from source_ because source has been moved from by now.
    return {nullptr, controller->source_ + ": " + failure.message};
  }
  return {std::move(controller), {}};
}

AnimatorControllerLoad AnimatorController::parseText(std::string_view text, std::string source) {
  json data;
  if (const std::string fault = parseJsonText(text, data); !fault.empty())
    return {nullptr, source + ": not valid JSON at " + fault};
  return parse(data, std::move(source));
}

AnimatorControllerLoad AnimatorController::loadFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  if (!file) return {nullptr, path.string() + ": cannot be read"};
  std::ostringstream text;
  text << file.rdbuf();
  return parseText(text.str(), path.string());
}

// Matches exactly, including case. Indices stay valid for the controller's life, as the list does
// not change after loading.
int AnimatorController::parameterIndex(std::string_view name) const {
  for (std::size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].name == name) return int(i);
  return -1;
}

int AnimatorController::stateIndex(std::string_view name) const {
  for (std::size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) return int(i);
  return -1;
}

void AnimatorController::reportUnknown(std::string_view what, std::string_view name) const {
  std::string key = std::string(what) + ":" + std::string(name);
  // insert reports false for a key already present, which ends a repeat silently. The set belongs
  // to the shared controller, so a second animator making the same mistake adds no line.
  if (!reported_.insert(key).second) return;
  Log::error("animator: " + source_ + " has no " + std::string(what) + " " + inQuotes(name));
}

namespace {

// Keyed by file path, so tests on fixture content never see the real controllers.
std::map<std::string, AnimatorControllerLoad, std::less<>>& loaded() {
  static std::map<std::string, AnimatorControllerLoad, std::less<>> cache;
  return cache;
}

// Controller names become file names, so only plain names are accepted.
bool isPlainName(std::string_view name) {
  if (name.empty()) return false;
  // Dots and slashes are refused, so "../x" cannot leave the animators folder. The cast is needed
  // because isalnum is undefined for negative char values.
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

}  // namespace

// A file that fails to load is cached with its error and not read again until clear(). A missing
// file is not cached, so one added later is found.
AnimatorControllerLoad AnimatorControllerLibrary::get(std::string_view name) {
  if (!isPlainName(name)) return {nullptr, "animator controller " + inQuotes(name) + ": not a valid controller name"};
  // The last name's file, kept with the content root it was made under: a pool of animated
  // copies asks for one controller again and again, and the path arithmetic cost more than the rest.
  static std::string lastRoot, lastName, lastKey;
  const Content* content = Content::current();
  std::filesystem::path fallback;
  const std::filesystem::path& root = content ? content->root() : (fallback = Content::defaultRoot());
  // The root is compared too, since the same name under another root is another file. The
  // remembered name starts empty and empty names were refused above, so the first call builds the
  // path.
  if (root.native() != lastRoot || name != lastName) {
    lastKey = (root / "animators" / (std::string(name) + ".json")).string();
    lastRoot = root.native();
    lastName = std::string(name);
  }
  if (const auto found = loaded().find(lastKey); found != loaded().end()) return found->second;
  // A copy: loading the file may ask for another controller.
  const std::string key = lastKey;
  const std::filesystem::path path = key;
  std::error_code unusable;
  // The error_code overload does not throw; a path that cannot be examined is reported like a
  // missing one.
  if (!std::filesystem::exists(path, unusable))
    return {nullptr, "unknown animator controller " + inQuotes(name) + " (no " + key + ")"};
  // The load finishes before emplace inserts. If the key was added meanwhile, emplace keeps that
  // entry and it is returned.
  return loaded().emplace(key, AnimatorController::loadFile(path)).first->second;
}

std::filesystem::path AnimatorControllerLibrary::directory() {
  const Content* content = Content::current();
  return (content ? content->root() : Content::defaultRoot()) / "animators";
}

// Animators holding a controller keep it alive through their shared pointers; only later lookups
// read the files again. The path remembered by get() stays usable, as it holds no controller.
void AnimatorControllerLibrary::clear() { loaded().clear(); }

}  // namespace platform
