/*
 * Turns one text command into an action on the running world and answers with one JSON line. A
 * line is split into tokens, the first token picks a branch, and that branch answers itself or
 * hands the whole token list to a handler. Object commands go from path to object, then to
 * component, then to a registered field or method, and stop with an error at the first step that
 * fails. Touch and key commands inject input without running a frame; frames run in the step
 * command alone, so a caller sends its input and then steps.
 */
#include "platform/app/Control.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

#include "platform/ads/AdSystem.h"
#include "platform/ads/LocalAdService.h"
#include "platform/app/Recording.h"
#include "platform/cloud/CloudService.h"
#include "platform/core/Log.h"
#include "platform/core/Services.h"
#include "platform/data/Codecs.h"
#include "platform/data/Reflect.h"
#include "platform/notify/NotificationService.h"
#include "platform/store/Store.h"
#include "platform/time/WallClock.h"

namespace platform {

namespace {
using Json = nlohmann::json;

// Bytes that are not UTF-8 (in a command, a stored text, a log line) become U+FFFD, so an answer
// is always one valid JSON line.
std::string answer(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }
// Callers pass braced pairs, which the JSON library turns into an object because each element is a
// pair starting with a string. Any other shape would become an array, and the key access below
// would throw.
std::string ok(Json extra = Json::object()) {
  extra["ok"] = true;
  return answer(extra);
}
// A failed command still gets an ordinary answer line, with ok false and the reason, so the caller
// tells the two apart by the ok field.
std::string fail(const std::string& message) { return answer(Json{{"ok", false}, {"error", message}}); }

// A command-line value: JSON when it parses (numbers, true, [1,2,3], "text"), else the bare word.
// Bytes that are not UTF-8 become U+FFFD, so no value reaching the loaders holds any.
Json parseValue(const std::string& text) {
  // The false argument turns exceptions off: bad JSON comes back as a discarded value. Then the
  // word is dumped and parsed again, which is what swaps the bad bytes. So 7 becomes a number and
  // hello becomes a string. Quotes around a whole token were removed by tokenize, so "7" arrives
  // here as 7 and is a number too.
  Json j = Json::parse(text, nullptr, false);
  return j.is_discarded() ? Json::parse(answer(Json(text))) : j;
}

// The number must use up the whole text: 1.5 passes, 1.5x does not. Empty text needs its own test,
// because there the end pointer also equals the end of the text. out is written even when the
// result is false.
bool parseFloat(const std::string& s, float& out) {
  char* end = nullptr;
  out = std::strtof(s.c_str(), &end);
  return !s.empty() && end == s.c_str() + s.size();
}

// As parseFloat, but infinity and not-a-number are refused too, including a text such as 1e999
// that overflows to infinity.
bool parseDouble(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end == s.c_str() + s.size() && std::isfinite(out);
}

// Operations take an int or a float; a value beyond them would wrap or be undefined.
bool fitsInt(const Json& j) {
  // wholeNumber answers with an error text, empty when the value fits; the converted number itself
  // is not needed here.
  int number = 0;
  return wholeNumber(j, number).empty();
}
// The same test for float, again reading an empty error text as success.
bool fitsFloat(const Json& j) {
  float number = 0.0f;
  return floatNumber(j, number).empty();
}

Json vec3Json(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }

// Mixes bytes into a running hash, one XOR and one multiplication per byte; unsigned overflow
// wraps by definition, so the result is well defined. h carries over from call to call, so the
// order of the calls is part of the result.
void fnv(uint64_t& h, const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
}
}  // namespace

// Splits on spaces, tabs and carriage returns, so a trailing CR is dropped. A quote opens a quoted
// token only at the token's start: find "My Box" gives two tokens, while [1,"a"] stays one with
// its quotes kept. There is no escape for a quote inside quotes, and "" gives an empty token. A
// line of blanks gives an empty list, which is not an error here.
Result<std::vector<std::string>> Control::tokenize(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    std::string token;
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string::npos) return Error{"unterminated quote"};
      token = line.substr(i + 1, close - i - 1);
      // Scanning goes on right after the closing quote, with no blank required: "a"b gives the two
      // tokens a and b.
      i = close + 1;
    } else {
      // No separator left means the token runs to the end of the line, and i is then set to the
      // line's size to end the loop.
      const size_t end = line.find_first_of(" \t\r", i);
      token = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
      i = end == std::string::npos ? line.size() : end;
    }
    out.push_back(token);
  }
  return out;
}

// Objects are mixed in the order forEachObject visits them, so two worlds give the same hash only
// if they hold equal objects in the same order. Changing what is mixed in, or its order, makes
// hashes saved earlier useless for comparison.
uint64_t Control::hashWorld(const World& world) {
  uint64_t h = 1469598103934665603ull;
  world.forEachObject([&](GameObject& o) {
    fnv(h, o.name().data(), o.name().size());
    const bool active = o.activeSelf();
    fnv(h, &active, 1);
    // The matrix is read as 16 floats in a row and hashed by its raw bits, so even a difference in
    // the last bit of one float changes the hash.
    const Mat4& m = o.localToWorld();
    fnv(h, &m[0][0], sizeof(float) * 16);
  });
  return h;
}

// Tokenizes, reports the line to onStateLine if needed, then dispatches on the first token. quit
// is only ever set to true here, so the caller must start it as false.
std::string Control::handle(const std::string& line, bool& quit) {
  const auto tokens = tokenize(line);
  if (!tokens) return fail(tokens.error());
  const std::vector<std::string>& args = *tokens;
  if (args.empty()) return fail("empty command");
  const std::string& cmd = args[0];
  // The decision rests on the command name alone and comes before the arguments are checked, so a
  // line that then fails with a usage error is reported too. The raw line is passed, with its
  // quotes, so it can be tokenized again.
  if (onStateLine && controlChangesState(cmd)) onStateLine(line);
  if (cmd == "quit") {
    quit = true;
    return ok();
  }
  if (cmd == "step") return step(args);
  if (cmd == "touch") {
    float x = 0, y = 0;
    // The count is tested first, so args[2] and args[3] are read only when they exist. Both
    // numbers are parsed before the verb is looked at, so a bad command injects nothing.
    if (args.size() != 4 || !parseFloat(args[2], x) || !parseFloat(args[3], y))
      return fail("usage: touch down|move|up X Y");
    auto& in = world_.input().injected();
    if (args[1] == "down") {
      in.touchDown({x, y});
    } else if (args[1] == "move") {
      in.touchMove({x, y});
    } else if (args[1] == "up") {
      in.touchUp({x, y});
    } else {
      return fail("usage: touch down|move|up X Y");
    }
    return ok();
  }
  if (cmd == "key") {
    Key k;
    // k has no value until keyFromName fills it, so it may be used only after this test has
    // passed.
    if (args.size() != 2 || !keyFromName(args[1], k)) return fail("usage: key C|A|Escape|Space|Left|Right|F1|Return");
    world_.input().injected().keyPress(k);
    return ok();
  }
  if (cmd == "find") {
    if (args.size() != 2) return fail("usage: find NAME");
    GameObject* o = world_.find(args[1]);
    // A missing object is a normal answer here, ok with a null path, unlike get, set and call,
    // which fail on it.
    return ok({{"path", o ? Json(o->path()) : Json(nullptr)}});
  }
  // An unknown type name is an error, but a known type with no active and enabled component in the
  // world answers ok with a null path.
  if (cmd == "find-type") {
    if (args.size() != 2) return fail("usage: find-type COMPONENT");
    const ComponentType* type = Registry::instance().find(args[1]);
    if (!type) return fail("unknown component type \"" + args[1] + "\"");
    GameObject* found = nullptr;
    world_.forEachObject(
        [&](GameObject& o) {
          // The walk has no way to stop early, so later objects are skipped by this test and the
          // first match wins.
          if (found) return;
          for (const auto& c : o.components()) {
            if (Registry::instance().typeOf(*c) == type && c->isActiveAndEnabled()) found = &o;
          }
        },
        false);
    return ok({{"path", found ? Json(found->path()) : Json(nullptr)}});
  }
  if (cmd == "get") return get(args);
  if (cmd == "set") return set(args);
  if (cmd == "call") return call(args);
  if (cmd == "static") return staticField(args);
  if (cmd == "store") return storeCommand(args);
  if (cmd == "notify") return notifyCommand(args);
  if (cmd == "cloud") return cloudCommand(args);
  if (cmd == "ads") return adsCommand(args);
  if (cmd == "clock") return clockCommand(args);
  if (cmd == "log") {
    Json lines = Json::array();
    for (const auto& l : Log::drain()) lines.push_back(logPrefix(l.level) + l.text);
    return ok({{"lines", lines}});
  }
  if (cmd == "hash") {
    // Sixteen hex digits and the terminator. The hash is sent as text because many JSON readers
    // hold numbers as doubles, which are exact only up to 53 bits.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hashWorld(world_)));
    return ok({{"hash", hex}, {"frame", world_.time().frameCount}});
  }
  return fail("unknown command \"" + cmd + "\"");
}

// Runs one frame by default, or N frames, where 0 is allowed and just reports the current frame
// and scene.
std::string Control::step(const std::vector<std::string>& args) {
  long frames = 1;
  if (args.size() == 2) {
    char* end = nullptr;
    frames = std::strtol(args[1].c_str(), &end, 10);
    // Trailing characters, negative counts and counts above ten million are refused. A number too
    // large for long is clamped by strtol to the largest long, which the upper limit then catches.
    if (end != args[1].c_str() + args[1].size() || frames < 0 || frames > 10'000'000) return fail("usage: step N");
  } else if (args.size() > 2) {
    return fail("usage: step N");
  }
  // The quit request is checked before each frame, so fewer than N frames may run; the frame
  // number in the answer shows how far the world got.
  for (long i = 0; i < frames && !world_.quitRequested(); ++i) {
    if (beforeFrame) beforeFrame(world_);
    world_.step(frame_);
  }
  return ok({{"frame", world_.time().frameCount}, {"scene", world_.sceneName()}});
}

// Tries the world's own lookup first, then compares full paths over a walk of the objects. If
// several share a path the first one visited wins; null means no match, which callers must test.
GameObject* Control::resolve(const std::string& path) const {
  if (GameObject* o = world_.find(path)) return o;
  // Inactive objects too, by full path.
  GameObject* found = nullptr;
  world_.forEachObject([&](GameObject& o) {
    if (!found && o.path() == path) found = &o;
  });
  return found;
}

// Separates an unknown type name from an object that lacks the component. Destroyed components are
// passed over, and with several of one type the first is used. The pointer returned is not owned
// by the caller, so it should not be kept beyond the command.
Result<Component*> Control::componentOn(GameObject& o, const std::string& typeName) const {
  const ComponentType* type = Registry::instance().find(typeName);
  if (!type) return Error{"unknown component type \"" + typeName + "\""};
  for (const auto& c : o.components()) {
    if (Registry::instance().typeOf(*c) == type && !c->destroyed()) return c.get();
  }
  return Error{"\"" + o.path() + "\" has no " + typeName};
}

std::string Control::get(const std::vector<std::string>& args) {
  if (args.size() != 4) return fail("usage: get PATH COMPONENT FIELD");
  GameObject* o = resolve(args[1]);
  if (!o) return fail("no object \"" + args[1] + "\"");
  const std::string& comp = args[2];
  const std::string& field = args[3];
  // Transform and GameObject are answered by hand, before the registry is asked for a component
  // type.
  if (comp == "Transform") {
    if (field == "position") return ok({{"value", vec3Json(o->position())}});
    if (field == "localPosition") return ok({{"value", vec3Json(o->localPosition())}});
    if (field == "localScale") return ok({{"value", vec3Json(o->localScale())}});
    if (field == "rotation") return ok({{"value", vec3Json(eulerDegrees(o->rotation()))}});
    return fail("Transform has no field \"" + field + "\" (position, localPosition, localScale, rotation)");
  }
  if (comp == "GameObject") {
    if (field == "active") return ok({{"value", o->activeSelf()}});
    if (field == "activeInHierarchy") return ok({{"value", o->activeInHierarchy()}});
    if (field == "childCount") return ok({{"value", o->childCount()}});
    if (field == "name") return ok({{"value", o->name()}});
    if (field == "tag") return ok({{"value", o->tag()}});
    if (field == "layer") return ok({{"value", o->layer()}});
    return fail("GameObject has no field \"" + field + "\" (active, activeInHierarchy, childCount, name, tag, layer)");
  }
  const auto found = componentOn(*o, comp);
  if (!found) return fail(found.error());
  Component* c = *found;
  // Tested before the registered fields, so a field registered under the name enabled could not be
  // reached through get.
  if (field == "enabled") return ok({{"value", c->enabled()}});
  const FieldInfo* f = Registry::instance().typeOf(*c)->field(field);
  if (!f) return fail(comp + " has no field \"" + field + "\"");
  return ok({{"value", f->save(*c)}});
}

// Follows the same path as get, but fewer built-in fields can be written: active on GameObject,
// and position, localPosition and localScale on Transform. Rotation, for one, can be read but not
// set.
std::string Control::set(const std::vector<std::string>& args) {
  if (args.size() != 5) return fail("usage: set PATH COMPONENT FIELD VALUE");
  GameObject* o = resolve(args[1]);
  if (!o) return fail("no object \"" + args[1] + "\"");
  const Json value = parseValue(args[4]);
  const std::string& comp = args[2];
  const std::string& field = args[3];
  if (comp == "Transform" || comp == "GameObject") {
    Vec3 v(0.0f);
    if (comp == "GameObject" && field == "active" && value.is_boolean()) {
      o->setActive(value.get<bool>());
      return ok();
    }
    // An empty error text means three floats were read into v. A bad value and an unknown field
    // both fall through to the shared error below. The comma in the returns makes the setter run
    // first and the answer follow.
    if (comp == "Transform" && loadFloats<3>(&v[0], value, false).empty()) {
      if (field == "position") return o->setPosition(v), ok();
      if (field == "localPosition") return o->setLocalPosition(v), ok();
      if (field == "localScale") return o->setLocalScale(v), ok();
    }
    return fail("cannot set " + comp + " " + field + " to " + answer(value));
  }
  const auto found = componentOn(*o, comp);
  if (!found) return fail(found.error());
  Component* c = *found;
  if (field == "enabled" && value.is_boolean()) {
    c->setEnabled(value.get<bool>());
    return ok();
  }
  const ComponentType* type = Registry::instance().typeOf(*c);
  const FieldInfo* f = type->field(field);
  if (!f) return fail(comp + " has no field \"" + field + "\"");
  // The same checks as a scene load: a value the component cannot take is refused, the old one stays.
  const std::string err = f->assign(*c, value, [&] { return type->check(*c); });
  if (!err.empty()) return fail(args[1] + ": " + comp + "." + field + ": " + err);
  // The value is read back from the component, so the caller sees what it now holds and not just
  // what was sent.
  return ok({{"value", f->save(*c)}});
}

// Looks up the method on the component's registered type, checks the argument against the declared
// kind, and only then calls it.
std::string Control::call(const std::vector<std::string>& args) {
  if (args.size() != 4 && args.size() != 5) return fail("usage: call PATH COMPONENT METHOD [ARG]");
  GameObject* o = resolve(args[1]);
  if (!o) return fail("no object \"" + args[1] + "\"");
  const auto found = componentOn(*o, args[2]);
  if (!found) return fail(found.error());
  Component* c = *found;
  const MethodInfo* m = Registry::instance().typeOf(*c)->method(args[3]);
  if (!m) return fail(args[2] + " has no operation \"" + args[3] + "\"");
  // A missing argument becomes null, which is neither a boolean nor a number, so the kind tests
  // below catch it without counting tokens.
  const Json arg = args.size() == 5 ? parseValue(args[4]) : Json(nullptr);
  // None demands that no argument was given; String takes any token. Int takes 3 but refuses 3.0,
  // which is not an integer in JSON, and 3000000000, which does not fit a 32-bit int. The last
  // case is float, where whole numbers pass as well.
  const bool argOk = m->arg == ArgKind::None     ? args.size() == 4
                     : m->arg == ArgKind::Bool   ? arg.is_boolean()
                     : m->arg == ArgKind::String ? args.size() == 5
                     : m->arg == ArgKind::Int    ? arg.is_number_integer() && fitsInt(arg)
                                                 : arg.is_number() && fitsFloat(arg);
  if (!argOk) return fail(args[3] + ": wrong or missing argument");
  // A string argument is the token as typed, not the parsed value, so 42 reaches a string method
  // as the text "42".
  const Json result = m->call(*c, m->arg == ArgKind::String ? Json(args[4]) : arg);
  return result.is_null() ? ok() : ok({{"value", result}});
}

// With a value it sets and then reads back; without one it only reads. A refused value returns its
// error before the read.
std::string Control::staticField(const std::vector<std::string>& args) {
  if (args.size() != 3 && args.size() != 4) return fail("usage: static CLASS FIELD [VALUE]");
  const StaticFields::Entry* e = StaticFields::find(args[1], args[2]);
  if (!e) return fail("no static field " + args[1] + "." + args[2]);
  if (args.size() == 4) {
    if (auto err = e->set(world_, parseValue(args[3])); !err.empty()) return fail(args[1] + "." + args[2] + ": " + err);
  }
  return ok({{"value", e->get(world_)}});
}

std::string Control::notifyCommand(const std::vector<std::string>& args) {
  NotificationService* service = Services::of(world_).notifications();
  if (!service) return fail("no notification service");
  if (args.size() == 2 && args[1] == "list") {
    Json list = Json::array();
    for (const ScheduledNotification& s : service->pending()) {
      const auto& n = s.notification;
      list.push_back(
          {{"id", s.id},
           {"channel", s.channelId},
           {"title", n.title},
           {"text", n.text},
           {"fireTime", formatLocalTime(n.fireTime)},
           {"fireTimeMs", std::chrono::duration_cast<std::chrono::milliseconds>(n.fireTime.time_since_epoch()).count()},
           {"repeatSeconds", n.repeatSeconds},
           {"autoCancel", n.shouldAutoCancel}});
    }
    return ok({{"pending", list}});
  }
  if (args.size() == 2 && args[1] == "channels") {
    Json list = Json::array();
    // The channel's text form is parsed again, so it is nested in the answer as JSON and not as a
    // quoted string.
    for (const NotificationChannel& c : service->channels()) list.push_back(Json::parse(channelToText(c)));
    return ok({{"channels", list}});
  }
  return fail("usage: notify list | notify channels");
}

std::string Control::cloudCommand(const std::vector<std::string>& args) {
  CloudService* cloud = Services::of(world_).cloud();
  if (!cloud) return fail("no cloud service");
  if (args.size() == 2 && args[1] == "info") {
    const ConfigInfo info = cloud->info();
    // These names are indexed by the enums' numeric values, so they must keep the enums' order and
    // grow with them.
    static const char* const kStatus[] = {"success", "failure", "pending", "noFetchYet"};
    static const char* const kReason[] = {"invalid", "throttled", "error"};
    return ok({{"backend", cloud->describe()},
               {"lastFetchStatus", kStatus[int(info.lastFetchStatus)]},
               {"lastFetchFailureReason", kReason[int(info.lastFetchFailureReason)]},
               {"throttledEndTime", formatLocalTime(info.throttledEndTime)},
               {"fetchTime", formatLocalTime(info.fetchTime)}});
  }
  if (args.size() == 3 && args[1] == "get") {
    const ConfigValue v = cloud->getValue(args[2]);
    // Indexed by the value's source in the same way as the tables above.
    static const char* const kSource[] = {"static", "default", "remote"};
    return ok({{"value", v.stringValue()}, {"source", kSource[int(v.source)]}});
  }
  return fail("usage: cloud info | cloud get KEY");
}

namespace {
// With no default case, a compiler that checks enum switches can point out a state added without a
// name. The final return covers a value outside the enum.
const char* adStateName(AdState state) {
  switch (state) {
    case AdState::New: return "new";
    case AdState::Loading: return "loading";
    case AdState::Loaded: return "loaded";
    case AdState::FailedToLoad: return "failed to load";
    case AdState::Showing: return "showing";
    case AdState::Closed: return "closed";
  }
  return "";
}
}  // namespace

// Alone it reports the ad service's state; with close it ends the full-screen ad, but only when
// canClose allows it.
std::string Control::adsCommand(const std::vector<std::string>& args) {
  auto* system = world_.system<AdSystem>();
  if (!system) return fail("no ad service in this run");
  LocalAdService& ads = system->service();
  if (args.size() == 2 && args[1] == "close") {
    if (!ads.canClose()) return fail("no full-screen ad that can be closed now");
    ads.closeFullScreen();
    return ok();
  }
  if (args.size() != 1) return fail("usage: ads | ads close");
  Json list = Json::array();
  for (const auto& ad : ads.ads()) {
    list.push_back({{"id", ad.id},
                    {"format", adFormatName(ad.format)},
                    {"unit", ad.adUnitId},
                    {"state", adStateName(ad.state)},
                    {"personalised", ad.personalized},
                    {"hidden", ad.hidden}});
  }
  Json requests = Json::array();
  for (const auto& r : ads.requests()) {
    requests.push_back(
        {{"format", adFormatName(r.format)}, {"unit", r.adUnitId}, {"personalised", r.personalized}, {"at", r.at}});
  }
  // Stays null when no full-screen ad is up, so the key is present in every report; bannerHeightDp
  // is null in the same way without a visible banner.
  Json fullScreen = nullptr;
  if (const auto* ad = ads.fullScreenAd()) {
    fullScreen = {{"format", adFormatName(ad->format)},
                  {"secondsLeft", ads.secondsLeft()},
                  {"canClose", ads.canClose()},
                  {"rewardEarned", ad->rewardEarned}};
  }
  const auto* banner = ads.visibleBanner();
  return ok({{"initialized", ads.initialized()},
             {"bannerVisible", banner != nullptr},
             {"bannerHeightDp", banner ? Json(banner->size.height) : Json(nullptr)},
             {"fullScreen", fullScreen},
             {"ads", list},
             {"requests", requests}});
}

namespace {
// 2200-01-01: well inside the 292 years a 64-bit nanosecond count holds.
constexpr double kLatestClockSeconds = 7258118400.0;
}  // namespace

// now and reset take no number, advance and freeze need one. A number that does not parse skips
// the middle block and ends at the usage error.
std::string Control::clockCommand(const std::vector<std::string>& args) {
  using namespace std::chrono;
  // Read after the change, so each success reports the clock as it now stands, in seconds with
  // millisecond precision: 1234 ms is 1.234. Inside this method the name hides the file's answer
  // function.
  const auto answer = [] {
    const auto ms = duration_cast<milliseconds>(WallClock::now().time_since_epoch()).count();
    return ok({{"unix", static_cast<double>(ms) / 1000.0}});
  };
  if (args.size() == 2 && args[1] == "now") return answer();
  double value = 0;
  if (args.size() == 3 && parseDouble(args[2], value)) {
    // The clock counts nanoseconds in 64 bits: times beyond these bounds would wrap.
    const double nowSeconds = double(duration_cast<milliseconds>(WallClock::now().time_since_epoch()).count()) / 1000.0;
    if (args[1] == "advance") {
      // The limit is on the resulting time, not the step, so negative steps are allowed: at 1000
      // s, -1000 passes and -1001 is refused. It must come before the cast, since turning a double
      // too large for the integer into one is undefined.
      if (!std::isfinite(value) || nowSeconds + value < 0.0 || nowSeconds + value > kLatestClockSeconds)
        return fail("clock advance: the clock must stay between 1970 and 2200 (now " + std::to_string(nowSeconds) +
                    " s after 1970)");
      WallClock::advance(duration_cast<nanoseconds>(duration<double>(value)));
      return answer();
    }
    if (args[1] == "freeze") {
      if (!std::isfinite(value) || value < 0.0 || value > kLatestClockSeconds)
        return fail("clock freeze: UNIX_SECONDS must be between 0 and " + std::to_string(int64_t(kLatestClockSeconds)) +
                    " (the year 2200)");
      WallClock::freeze(WallClock::TimePoint(duration_cast<WallClock::Clock::duration>(duration<double>(value))));
      return answer();
    }
  }
  if (args.size() == 2 && args[1] == "reset") {
    WallClock::reset();
    return answer();
  }
  return fail("usage: clock now | clock advance SECONDS | clock freeze UNIX_SECONDS | clock reset");
}

std::string Control::storeCommand(const std::vector<std::string>& args) {
  if (args.size() == 3 && args[1] == "get") {
    const auto v = store_.find(args[2]);
    // A key that is not in the store answers ok with null, not an error.
    if (!v) return ok({{"value", nullptr}});
    // The value is either a 32-bit integer or a string; std::get would throw if the variant ever
    // gained another type.
    if (const auto* i = std::get_if<int32_t>(&*v)) return ok({{"value", *i}});
    return ok({{"value", std::get<std::string>(*v)}});
  }
  if (args.size() == 4 && args[1] == "set") {
    const Json v = parseValue(args[3]);
    // 5 is stored as an integer, while 3000000000, 1.5 and true are stored as text. The text is
    // the token as typed, not the parsed JSON, so its spelling is kept.
    if (v.is_number_integer() && v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX) {
      store_.setInt(args[2], v.get<int32_t>());
    } else {
      store_.setString(args[2], args[3]);
    }
    return ok();
  }
  return fail("usage: store get KEY | store set KEY VALUE");
}

}  // namespace platform
