// Development server for the game's cloud protocol (tools/cloud_protocol.md): remote values with
// an ETag and throttling, analytics events kept once per id, messaging registration and polling,
// and an admin interface for tests. Everything lives in memory.
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <httplib.h>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

const char* const kUsage =
    "usage: crowdrun_cloud_server [--host HOST] [--port N] [--config FILE] [--min-interval SECONDS] [--admin-key KEY]";

// Everything the handlers share. httplib runs them on pool threads, so they lock mutex around each
// access; main fills in the start values without it, before the server listens.
struct State {
  std::mutex mutex;
  Json values = Json::object();
  uint64_t version = 1;
  double minInterval = 0.0;  // seconds between config fetches of one peer before 429
  std::map<std::string, Clock::time_point> lastFetch;
  Clock::time_point throttledUntil{};
  std::string eventsMode = "ok";  // ok | fail | drop-answer
  double configDelay = 0.0;
  std::vector<Json> events;
  std::set<std::string> eventIds;
  int duplicates = 0;
  std::set<std::string> tokens;
  std::vector<Json> messages;
  std::map<std::string, int> requests;
};

void reply(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

// The quotes are part of the ETag syntax in HTTP: version 3 gives "v3" with its quotes.
std::string etagOf(const State& s) { return "\"v" + std::to_string(s.version) + "\""; }

void serveConfig(State& s, const httplib::Request& req, httplib::Response& res) {
  // The delay is copied under the lock and slept without it, so other requests are served
  // meanwhile. The values sent are those in force after the sleep.
  double delay = 0.0;
  {
    std::lock_guard lock(s.mutex);
    ++s.requests["config"];
    delay = s.configDelay;
  }
  if (delay > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(delay));
  std::lock_guard lock(s.mutex);
  const auto now = Clock::now();
  // Rounded up to whole seconds and at least 1, so that a client which obeys is not back too
  // early: 2.3 seconds left gives 3, and 0.2 gives 1.
  auto retryAfter = [&](Clock::time_point until) {
    return std::to_string(std::max<long long>(1, std::chrono::ceil<std::chrono::seconds>(until - now).count()));
  };
  // This throttle, set through /admin/mode, holds for every peer and comes before the per-peer
  // interval.
  if (now < s.throttledUntil) {
    res.set_header("Retry-After", retryAfter(s.throttledUntil));
    return reply(res, 429, {{"error", "throttled"}});
  }
  const std::string peer = req.remote_addr;
  if (s.minInterval > 0.0) {
    const auto last = s.lastFetch.find(peer);
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s.minInterval));
    // A peer with no earlier fetch passes. With an interval of 10 seconds and a fetch at 0, a
    // request at 4 is refused with Retry-After 6.
    if (last != s.lastFetch.end() && now - last->second < interval) {
      res.set_header("Retry-After", retryAfter(last->second + interval));
      return reply(res, 429, {{"error", "throttled"}});
    }
  }
  // Only fetches that get past both throttles count, a 304 included. A refused request does not
  // lengthen the peer's wait.
  s.lastFetch[peer] = now;
  res.set_header("ETag", etagOf(s));
  // The ETag header is already set, so the 304 carries it too, with no body.
  if (req.get_header_value("If-None-Match") == etagOf(s)) {
    res.status = 304;
    return;
  }
  reply(res, 200, {{"values", s.values}});
}

bool validEvent(const Json& e) {
  // Each contains must come before the lookup of its key, because reading a missing key of a const
  // Json is undefined.
  return e.is_object() && e.contains("id") && e["id"].is_string() && !e["id"].get<std::string>().empty() &&
         e.contains("name") && e["name"].is_string();
}

void receiveEvents(State& s, const httplib::Request& req, httplib::Response& res) {
  // With exceptions off, broken text gives a discarded value, which is not an object and so ends
  // in the 400 below. Parsing needs no shared state and stays outside the lock.
  const Json body = Json::parse(req.body, nullptr, false);
  std::lock_guard lock(s.mutex);
  ++s.requests["events"];
  if (!body.is_object() || !body.contains("events") || !body["events"].is_array()) {
    return reply(res, 400, {{"error", "expected {\"install\": ..., \"events\": [...]}"}});
  }
  // The whole batch is checked before any of it is stored, so one bad event leaves nothing half
  // kept.
  for (const Json& e : body["events"]) {
    if (!validEvent(e)) return reply(res, 400, {{"error", "every event needs a text id and name"}});
  }
  // Refused before the ids are recorded, so the same events sent again later count as new.
  if (s.eventsMode == "fail") return reply(res, 503, {{"error", "events are refused for now"}});
  int accepted = 0;
  for (const Json& e : body["events"]) {
    // insert reports false for a known id, also when it repeats within one batch. After a batch of
    // a and b, a batch of a, b and c is answered with accepted 1 and adds 2 to duplicates.
    if (!s.eventIds.insert(e["id"].get<std::string>()).second) {
      ++s.duplicates;
      continue;
    }
    Json kept = e;
    // The install is given once per batch, so it is copied onto each event; it is empty when the
    // body has none.
    kept["install"] = body.value("install", "");
    s.events.push_back(kept);
    ++accepted;
  }
  // Kept, but the answer is lost: the client must send again and the ids keep it single.
  if (s.eventsMode == "drop-answer") return reply(res, 500, {{"error", "answer lost"}});
  reply(res, 200, {{"accepted", accepted}});
}

void registerToken(State& s, const httplib::Request& req, httplib::Response& res) {
  const Json body = Json::parse(req.body, nullptr, false);
  std::lock_guard lock(s.mutex);
  ++s.requests["register"];
  if (!body.is_object() || !body.contains("token") || !body["token"].is_string() ||
      body["token"].get<std::string>().size() < 16) {
    return reply(res, 400, {{"error", "expected {\"token\": text of at least 16 characters}"}});
  }
  // A set, so registering the same token again changes nothing and still gets 200.
  s.tokens.insert(body["token"].get<std::string>());
  reply(res, 200, {{"registered", true}});
}

// Returns what follows the 7 characters of "Bearer ", or an empty string when the header is
// missing or has another scheme.
std::string bearer(const httplib::Request& req) {
  const std::string h = req.get_header_value("Authorization");
  return h.rfind("Bearer ", 0) == 0 ? h.substr(7) : std::string();
}

void serveMessages(State& s, const httplib::Request& req, httplib::Response& res) {
  std::lock_guard lock(s.mutex);
  ++s.requests["messages"];
  // Registered tokens have at least 16 characters, so the empty result of a missing header never
  // matches one.
  if (!s.tokens.contains(bearer(req))) return reply(res, 401, {{"error", "unknown token"}});
  // Sequence numbers start at 1, so leaving out the parameter returns all messages.
  long long after = 0;
  if (req.has_param("after")) {
    try {
      after = std::stoll(req.get_param_value("after"));
    } catch (const std::exception&) {
      return reply(res, 400, {{"error", "after must be a number"}});
    }
  }
  Json list = Json::array();
  for (const Json& m : s.messages) {
    // Strictly greater, so a client passes the last number it has seen and does not get that
    // message again.
    if (m["seq"].get<long long>() > after) list.push_back(m);
  }
  reply(res, 200, {{"messages", list}});
}

// Admin requests change what the server answers; they need the key given at start.
bool admitted(const std::string& key, const httplib::Request& req, httplib::Response& res) {
  // Without a key at start the admin paths answer 404, as if absent. The empty test comes first
  // because a request without the header also yields an empty string.
  if (!key.empty() && bearer(req) == key) return true;
  reply(res, key.empty() ? 404 : 401,
        {{"error", key.empty() ? "no admin interface without --admin-key" : "wrong admin key"}});
  return false;
}

// Each handler holds its own copy of key but only a reference to s, so the State must outlive the
// server; main declares it first.
void admin(State& s, const std::string& key, httplib::Server& server) {
  server.Post("/admin/config", [&s, key](const httplib::Request& req, httplib::Response& res) {
    if (!admitted(key, req, res)) return;
    const Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object()) return reply(res, 400, {{"error", "expected an object of values"}});
    std::lock_guard lock(s.mutex);
    s.values = body;
    // Raising the version changes the ETag, so clients holding the old one get the new values
    // instead of a 304. It rises even if the values are the same.
    ++s.version;
    reply(res, 200, {{"version", s.version}});
  });
  server.Post("/admin/mode", [&s, key](const httplib::Request& req, httplib::Response& res) {
    if (!admitted(key, req, res)) return;
    const Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object()) return reply(res, 400, {{"error", "expected an object"}});
    std::lock_guard lock(s.mutex);
    if (body.contains("events")) {
      // A mode that is not text becomes an empty string and fails the check below. This field
      // comes first, so a refused mode leaves the other settings untouched.
      const std::string mode = body["events"].is_string() ? body["events"].get<std::string>() : "";
      if (mode != "ok" && mode != "fail" && mode != "drop-answer")
        return reply(res, 400, {{"error", "events: ok, fail or drop-answer"}});
      s.eventsMode = mode;
    }
    if (body.contains("throttleSeconds") && body["throttleSeconds"].is_number()) {
      // Counted from now and replacing any earlier end, so 0 lifts the throttle at once.
      s.throttledUntil = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(body["throttleSeconds"].get<double>()));
    }
    if (body.contains("minInterval") && body["minInterval"].is_number())
      s.minInterval = body["minInterval"].get<double>();
    if (body.contains("configDelay") && body["configDelay"].is_number())
      s.configDelay = body["configDelay"].get<double>();
    reply(res, 200, {{"ok", true}});
  });
  server.Post("/admin/messages", [&s, key](const httplib::Request& req, httplib::Response& res) {
    if (!admitted(key, req, res)) return;
    const Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("from") || !body["from"].is_string())
      return reply(res, 400, {{"error", "expected {\"from\": ..., \"data\": {...}}"}});
    std::lock_guard lock(s.mutex);
    // Messages are only ever appended, and this runs under the lock, so the size plus one numbers
    // them 1, 2, 3 without gaps or repeats.
    Json m = {{"seq", s.messages.size() + 1}, {"from", body["from"]}, {"data", body.value("data", Json::object())}};
    s.messages.push_back(m);
    reply(res, 200, m);
  });
  server.Get("/admin/events", [&s, key](const httplib::Request& req, httplib::Response& res) {
    if (!admitted(key, req, res)) return;
    std::lock_guard lock(s.mutex);
    // The request counts include refused requests, since each handler counts before it checks
    // anything.
    reply(res, 200,
          {{"events", s.events}, {"duplicates", s.duplicates}, {"requests", s.requests}, {"tokens", s.tokens.size()}});
  });
}

bool loadValues(const std::string& file, Json& out) {
  std::ifstream in(file);
  if (!in) return false;
  // Broken JSON does not throw here but gives a discarded value, so it returns false just as a
  // file holding a list or a number does.
  out = Json::parse(in, nullptr, false);
  return out.is_object();
}
}  // namespace

int main(int argc, char** argv) {
  std::string host = "127.0.0.1";
  int port = 0;
  std::string adminKey;
  State state;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that needs a value but stands last matches no branch and ends in the error for
    // incomplete options.
    const bool hasValue = i + 1 < argc;
    if (a == "--host" && hasValue) {
      host = argv[++i];
    } else if (a == "--port" && hasValue) {
      port = std::atoi(argv[++i]);
    } else if (a == "--admin-key" && hasValue) {
      adminKey = argv[++i];
    } else if (a == "--min-interval" && hasValue) {
      state.minInterval = std::atof(argv[++i]);
    } else if (a == "--config" && hasValue) {
      const std::string file = argv[++i];
      Json doc;
      if (!loadValues(file, doc)) {
        std::fprintf(stderr, "cloud-server: %s is not a JSON object\n", file.c_str());
        return 2;
      }
      // A content file of the embedded back end serves as it is.
      state.values = doc.contains("values") && doc["values"].is_object() ? doc["values"] : doc;
    } else {
      std::fprintf(stderr, "cloud-server: unknown or incomplete option \"%s\"; %s\n", a.c_str(), kUsage);
      return 2;
    }
  }
  httplib::Server server;
  // 1 << 20 is 1,048,576 bytes; httplib turns away larger bodies before a handler sees them.
  server.set_payload_max_length(1 << 20);
  server.Get("/v1/config", [&](const httplib::Request& req, httplib::Response& res) { serveConfig(state, req, res); });
  server.Post("/v1/events",
              [&](const httplib::Request& req, httplib::Response& res) { receiveEvents(state, req, res); });
  server.Post("/v1/register",
              [&](const httplib::Request& req, httplib::Response& res) { registerToken(state, req, res); });
  server.Get("/v1/messages",
             [&](const httplib::Request& req, httplib::Response& res) { serveMessages(state, req, res); });
  admin(state, adminKey, server);
  // Port 0 lets the system pick a free one and yields its number. A given port is used as it is,
  // and a failed bind gives -1 either way.
  const int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
  if (bound < 0) {
    std::fprintf(stderr, "cloud-server: cannot listen on %s:%d\n", host.c_str(), port);
    return 1;
  }
  // Tests read this line to learn the port.
  std::cout << "cloud-server: listening on http://" << host << ":" << bound << std::endl;
  // Blocks until the server stops, so the port has to be printed before this call.
  return server.listen_after_bind() ? 0 : 1;
}
