// The server of the game's cloud protocol (tools/cloud_protocol.md): remote values with an ETag
// and throttling, analytics events kept once per id, messaging registration and polling, a
// health check for a load balancer, and an admin interface behind a key. The store is memory
// (development, tests) or PostgreSQL (real players, any number of replicas on one database).
#include <CLI/CLI.hpp>
#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "cloud/Limits.h"
#include "cloud/Store.h"

namespace {
using cloud::Json;
using Clock = std::chrono::steady_clock;

struct Settings {
  std::string host = "127.0.0.1";
  int port = 0;
  std::string configFile;
  double minInterval = 0.0;
  std::string adminKey;
  std::string database;
  int threads = 16;
  size_t maxBody = 256 * 1024;
  size_t maxBatch = 100;
  double rateLimit = 20.0;
  double rateBurst = 40.0;
  bool behindProxy = false;
  double drainSeconds = 0.0;
};

// What one replica decides alone: the test modes of the admin interface, the config throttle's
// last fetch per peer and the request counts. The store holds everything a player's data is.
struct Replica {
  Replica(const Settings& s, std::unique_ptr<cloud::Store> st)
      : settings(s), store(std::move(st)), limiter(s.rateLimit, s.rateBurst), minInterval(s.minInterval) {}

  const Settings& settings;
  std::unique_ptr<cloud::Store> store;
  cloud::RateLimiter limiter;
  std::atomic<bool> draining{false};

  std::mutex mutex;
  double minInterval;
  std::map<std::string, Clock::time_point> lastFetch;
  Clock::time_point throttledUntil{};
  std::string eventsMode = "ok";  // ok | fail | drop-answer
  double configDelay = 0.0;
  std::map<std::string, int64_t> requests;
  std::optional<cloud::ConfigSnapshot> lastConfig;

  void count(const char* what) {
    std::lock_guard lock(mutex);
    ++requests[what];
  }
};

void reply(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void fieldError(httplib::Response& res, const cloud::FieldError& e) {
  reply(res, 400, {{"error", e.field + ": " + e.problem}, {"field", e.field}});
}

std::string retryAfter(Clock::time_point until, Clock::time_point now) {
  return std::to_string(std::max<long long>(1, std::chrono::ceil<std::chrono::seconds>(until - now).count()));
}

bool limited(Replica& r, const std::string& key, httplib::Response& res) {
  const int wait = r.limiter.admit(key);
  if (wait == 0) return false;
  res.set_header("Retry-After", std::to_string(wait));
  reply(res, 429, {{"error", "too many requests from this install"}});
  return true;
}

// Behind a load balancer the peer is the balancer; it names the client in X-Forwarded-For.
std::string peerOf(const Replica& r, const httplib::Request& req) {
  if (r.settings.behindProxy) {
    std::string forwarded = req.get_header_value("X-Forwarded-For");
    if (const size_t comma = forwarded.rfind(','); comma != std::string::npos) forwarded = forwarded.substr(comma + 1);
    while (!forwarded.empty() && forwarded.front() == ' ') forwarded.erase(0, 1);
    if (!forwarded.empty()) return forwarded;
  }
  return req.remote_addr;
}

void serveConfig(Replica& r, const httplib::Request& req, httplib::Response& res) {
  r.count("config");
  // No rate limit per peer here: many players share one address behind a carrier's NAT. The
  // protocol's own throttle (--min-interval) and the load balancer guard the reads.
  const std::string peer = peerOf(r, req);
  double delay = 0.0;
  {
    std::lock_guard lock(r.mutex);
    delay = r.configDelay;
  }
  if (delay > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(delay));
  {
    std::lock_guard lock(r.mutex);
    const auto now = Clock::now();
    if (now < r.throttledUntil) {
      res.set_header("Retry-After", retryAfter(r.throttledUntil, now));
      return reply(res, 429, {{"error", "throttled"}});
    }
    if (r.minInterval > 0.0) {
      const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(r.minInterval));
      const auto last = r.lastFetch.find(peer);
      if (last != r.lastFetch.end() && now - last->second < interval) {
        res.set_header("Retry-After", retryAfter(last->second + interval, now));
        return reply(res, 429, {{"error", "throttled"}});
      }
      if (r.lastFetch.size() > 100000) std::erase_if(r.lastFetch, [&](const auto& e) { return now - e.second >= interval; });
      r.lastFetch[peer] = now;
    }
  }
  // While the database is away (a restart, a fail-over) the values last read still serve: they
  // change rarely, and a player asking meanwhile is better served old values than none.
  cloud::ConfigSnapshot config;
  try {
    config = r.store->config();
    std::lock_guard lock(r.mutex);
    r.lastConfig = config;
  } catch (const cloud::Unavailable&) {
    std::lock_guard lock(r.mutex);
    if (!r.lastConfig) throw;
    config = *r.lastConfig;
  }
  const std::string etag = "\"v" + std::to_string(config.version) + "\"";
  res.set_header("ETag", etag);
  if (req.get_header_value("If-None-Match") == etag) {
    res.status = 304;
    return;
  }
  reply(res, 200, {{"values", config.values}});
}

void receiveEvents(Replica& r, const httplib::Request& req, httplib::Response& res) {
  r.count("events");
  const Json body = Json::parse(req.body, nullptr, false);
  std::string install;
  std::vector<cloud::Event> events;
  if (const auto e = cloud::checkEvents(body, {r.settings.maxBatch}, install, events)) {
    const auto list = body.is_object() ? body.find("events") : body.end();
    if (list != body.end() && list->is_array() && list->size() > r.settings.maxBatch) {
      return reply(res, 413, {{"error", e->field + ": " + e->problem}, {"field", e->field}});
    }
    return fieldError(res, *e);
  }
  if (limited(r, "install:" + install, res)) return;
  std::string mode;
  {
    std::lock_guard lock(r.mutex);
    mode = r.eventsMode;
  }
  if (mode == "fail") return reply(res, 503, {{"error", "events are refused for now"}});
  const int64_t accepted = r.store->addEvents(install, events);
  // Kept, but the answer is lost: the client must send again and the ids keep it single.
  if (mode == "drop-answer") return reply(res, 500, {{"error", "answer lost"}});
  reply(res, 200, {{"accepted", accepted}});
}

void registerToken(Replica& r, const httplib::Request& req, httplib::Response& res) {
  r.count("register");
  std::string token;
  if (const auto e = cloud::checkToken(Json::parse(req.body, nullptr, false), token)) return fieldError(res, *e);
  const std::string hash = cloud::sha256Hex(token);
  if (limited(r, "token:" + hash, res)) return;
  r.store->registerToken(hash);
  reply(res, 200, {{"registered", true}});
}

// Returns what follows the 7 characters of "Bearer ", or an empty string when the header is
// missing or has another scheme.
std::string bearer(const httplib::Request& req) {
  const std::string h = req.get_header_value("Authorization");
  return h.rfind("Bearer ", 0) == 0 ? h.substr(7) : std::string();
}

constexpr int kMessagesPerAnswer = 100;

void serveMessages(Replica& r, const httplib::Request& req, httplib::Response& res) {
  r.count("messages");
  const std::string hash = cloud::sha256Hex(bearer(req));
  if (limited(r, "token:" + hash, res)) return;
  int64_t after = 0;
  if (req.has_param("after")) {
    const std::string text = req.get_param_value("after");
    char* end = nullptr;
    errno = 0;
    after = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || after < 0)
      return reply(res, 400, {{"error", "after: expected a whole number of 0 or more"}, {"field", "after"}});
  }
  if (!r.store->tokenKnown(hash)) return reply(res, 401, {{"error", "unknown token"}});
  Json list = Json::array();
  // A client that is far behind gets the oldest first and asks again after the last seq.
  for (const cloud::Message& m : r.store->messagesAfter(after, kMessagesPerAnswer))
    list.push_back({{"seq", m.seq}, {"from", m.from}, {"data", m.data}});
  reply(res, 200, {{"messages", list}});
}

// Admin requests change what the server answers; they need the key from the settings, and there
// is no admin interface at all without one.
bool admitted(const Replica& r, const httplib::Request& req, httplib::Response& res) {
  if (!r.settings.adminKey.empty() && cloud::sameSecret(bearer(req), r.settings.adminKey)) return true;
  if (r.settings.adminKey.empty())
    reply(res, 404, {{"error", "no admin interface without an admin key (CROWDRUN_CLOUD_ADMIN_KEY)"}});
  else
    reply(res, 401, {{"error", "wrong admin key"}});
  return false;
}

std::optional<double> seconds(const Json& body, const char* key, httplib::Response& res) {
  if (!body.contains(key)) return std::nullopt;
  const Json& v = body[key];
  if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 86400.0 * 365) {
    reply(res, 400, {{"error", std::string(key) + ": expected seconds from 0 to a year"}, {"field", key}});
    throw std::invalid_argument(key);
  }
  return v.get<double>();
}

void admin(Replica& r, httplib::Server& server) {
  server.Post("/admin/config", [&r](const httplib::Request& req, httplib::Response& res) {
    if (!admitted(r, req, res)) return;
    const Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object()) return reply(res, 400, {{"error", "body: expected an object of values"}, {"field", "body"}});
    reply(res, 200, {{"version", r.store->setConfig(body, false)}});
  });
  server.Post("/admin/mode", [&r](const httplib::Request& req, httplib::Response& res) {
    if (!admitted(r, req, res)) return;
    const Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object()) return reply(res, 400, {{"error", "body: expected an object"}, {"field", "body"}});
    std::string mode;
    if (body.contains("events")) {
      mode = body["events"].is_string() ? body["events"].get<std::string>() : "";
      if (mode != "ok" && mode != "fail" && mode != "drop-answer")
        return reply(res, 400, {{"error", "events: ok, fail or drop-answer"}, {"field", "events"}});
    }
    std::optional<double> throttle, interval, delay;
    try {
      throttle = seconds(body, "throttleSeconds", res);
      interval = seconds(body, "minInterval", res);
      delay = seconds(body, "configDelay", res);
    } catch (const std::invalid_argument&) {
      return;
    }
    std::lock_guard lock(r.mutex);
    if (!mode.empty()) r.eventsMode = mode;
    if (throttle)
      r.throttledUntil = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*throttle));
    if (interval) r.minInterval = *interval;
    if (delay) r.configDelay = *delay;
    reply(res, 200, {{"ok", true}});
  });
  server.Post("/admin/messages", [&r](const httplib::Request& req, httplib::Response& res) {
    if (!admitted(r, req, res)) return;
    std::string from;
    Json data;
    if (const auto e = cloud::checkMessage(Json::parse(req.body, nullptr, false), from, data)) return fieldError(res, *e);
    const cloud::Message m = r.store->addMessage(from, data);
    reply(res, 200, {{"seq", m.seq}, {"from", m.from}, {"data", m.data}});
  });
  server.Get("/admin/events", [&r](const httplib::Request& req, httplib::Response& res) {
    if (!admitted(r, req, res)) return;
    int limit = 10000;
    if (req.has_param("limit")) limit = std::clamp(std::atoi(req.get_param_value("limit").c_str()), 0, 100000);
    const cloud::StoreCounts c = r.store->counts(limit);
    std::map<std::string, int64_t> requests;
    {
      std::lock_guard lock(r.mutex);
      requests = r.requests;
    }
    reply(res, 200,
          {{"events", c.events}, {"count", c.eventCount}, {"duplicates", c.duplicates}, {"requests", requests},
           {"tokens", c.tokens}});
  });
}

// A handler's store that cannot answer is the client's cue to come back, not a fault.
template <class F>
httplib::Server::Handler guarded(Replica& r, F handler) {
  return [&r, handler](const httplib::Request& req, httplib::Response& res) {
    try {
      handler(r, req, res);
    } catch (const cloud::Unavailable& e) {
      std::fprintf(stderr, "cloud-server: %s\n", e.what());
      res.set_header("Retry-After", "1");
      reply(res, 503, {{"error", "the store is not available; try again"}});
    } catch (const std::exception& e) {
      std::fprintf(stderr, "cloud-server: %s %s failed: %s\n", req.method.c_str(), req.path.c_str(), e.what());
      reply(res, 500, {{"error", "internal error"}});
    }
  };
}

bool loadValues(const std::string& file, Json& out) {
  std::ifstream in(file);
  if (!in) return false;
  out = Json::parse(in, nullptr, false);
  if (!out.is_object()) return false;
  // A content file of the embedded back end serves as it is.
  if (out.contains("values") && out["values"].is_object()) out = Json(out["values"]);
  return true;
}

int parseCommandLine(int argc, char** argv, Settings& s) {
  CLI::App app{"The game's cloud back end: remote values, analytics events and messaging over HTTP "
               "(tools/cloud_protocol.md).",
               "crowdrun_cloud_server"};
  app.add_option("--host", s.host, "address to listen on")->capture_default_str();
  app.add_option("--port", s.port, "port to listen on; 0 picks a free one (the first line says which)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  app.add_option("--config", s.configFile, "remote values to serve, a JSON object (with PostgreSQL: stored "
                                           "when they differ from the database's)")
      ->check(CLI::ExistingFile);
  app.add_option("--database", s.database, "keep everything in PostgreSQL (postgresql://...); default: memory")
      ->envname("CROWDRUN_CLOUD_DATABASE");
  app.add_option("--admin-key", s.adminKey,
                 "key of the admin interface (better through the environment); none: no admin interface")
      ->envname("CROWDRUN_CLOUD_ADMIN_KEY");
  app.add_option("--min-interval", s.minInterval, "seconds between config fetches of one peer before a 429")
      ->check(CLI::Range(0.0, 86400.0));
  app.add_option("--threads", s.threads, "requests served at once (and database connections)")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  app.add_option("--max-body", s.maxBody, "largest request body in bytes (413 beyond)")
      ->check(CLI::Range(size_t(1024), size_t(64) << 20))
      ->capture_default_str();
  app.add_option("--max-batch", s.maxBatch, "most events in one request (413 beyond)")
      ->check(CLI::Range(size_t(1), size_t(10000)))
      ->capture_default_str();
  app.add_option("--rate-limit", s.rateLimit, "requests a second one install may make on average; 0: no limit")
      ->check(CLI::Range(0.0, 1e6))
      ->capture_default_str();
  app.add_option("--rate-burst", s.rateBurst, "requests one install may make at once")
      ->check(CLI::Range(1.0, 1e6))
      ->capture_default_str();
  app.add_flag("--behind-proxy", s.behindProxy, "take the client's address from X-Forwarded-For (only behind a load balancer)");
  app.add_option("--drain-seconds", s.drainSeconds,
                 "after SIGTERM, seconds the health check says 503 before the listener closes")
      ->check(CLI::Range(0.0, 300.0))
      ->capture_default_str();
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "cloud-server: %s (see --help)\n", e.what());
    return 2;
  }
  return -1;
}
}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (const int status = parseCommandLine(argc, argv, settings); status >= 0) return status;
  Json initialValues;
  if (!settings.configFile.empty() && !loadValues(settings.configFile, initialValues)) {
    std::fprintf(stderr, "cloud-server: %s is not a JSON object\n", settings.configFile.c_str());
    return 2;
  }
  // SIGTERM and SIGINT are taken by one thread of ours; every thread made after this blocks them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<cloud::Store> store;
  try {
    store = settings.database.empty() ? cloud::makeMemoryStore()
                                      : cloud::makePostgresStore(settings.database, settings.threads);
    if (!initialValues.is_null()) store->setConfig(initialValues, true);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cloud-server: %s\n", e.what());
    return 1;
  }
  Replica replica(settings, std::move(store));

  httplib::Server server;
  server.new_task_queue = [n = settings.threads] { return new httplib::ThreadPool(size_t(n)); };
  server.set_payload_max_length(settings.maxBody);
  server.set_keep_alive_max_count(10000);
  // Headers and body go out in separate writes: without this each answer waits for a delayed ACK.
  server.set_tcp_nodelay(true);
  server.set_error_handler([&settings](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    if (res.status == 413)
      reply(res, 413, {{"error", "body: at most " + std::to_string(settings.maxBody) + " bytes"}, {"field", "body"}});
    else if (res.status == 404)
      reply(res, 404, {{"error", "no such endpoint"}});
  });
  server.Get("/v1/config", guarded(replica, serveConfig));
  server.Post("/v1/events", guarded(replica, receiveEvents));
  server.Post("/v1/register", guarded(replica, registerToken));
  server.Get("/v1/messages", guarded(replica, serveMessages));
  // For the load balancer: this replica serves (a database away is every replica's trouble, and
  // the remote values still serve meanwhile). /healthz/store is for monitoring the database.
  server.Get("/healthz", [&replica](const httplib::Request&, httplib::Response& res) {
    if (replica.draining) return reply(res, 503, {{"ok", false}, {"why", "stopping"}});
    reply(res, 200, {{"ok", true}, {"store", replica.store->kind()}});
  });
  server.Get("/healthz/store", [&replica](const httplib::Request&, httplib::Response& res) {
    if (!replica.store->healthy()) return reply(res, 503, {{"ok", false}, {"why", "the store does not answer"}});
    reply(res, 200, {{"ok", true}, {"store", replica.store->kind()}});
  });
  admin(replica, server);

  const int bound = settings.port == 0 ? server.bind_to_any_port(settings.host)
                                       : (server.bind_to_port(settings.host, settings.port) ? settings.port : -1);
  if (bound < 0) {
    std::fprintf(stderr, "cloud-server: cannot listen on %s:%d\n", settings.host.c_str(), settings.port);
    return 1;
  }
  // Finishes what is in flight: the health check fails first, so a load balancer stops sending,
  // then the listener closes and the workers end their requests.
  std::thread([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    replica.draining = true;
    if (settings.drainSeconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(settings.drainSeconds));
    server.stop();
  }).detach();
  // Tests read this line to learn the port.
  std::cout << "cloud-server: listening on http://" << settings.host << ":" << bound << " (" << replica.store->kind()
            << " store)" << std::endl;
  const bool ok = server.listen_after_bind();
  std::fprintf(stderr, "cloud-server: stopped\n");
  return ok || replica.draining ? 0 : 1;
}
