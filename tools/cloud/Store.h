#pragma once
// Where the cloud server keeps what it serves: in memory for development and tests, or in
// PostgreSQL for real players. Every replica on one database answers alike.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace cloud {

using Json = nlohmann::json;

// A store that cannot answer now (database down or restarting): the request gets a 503 and the
// client sends again later.
struct Unavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Event {
  std::string id;
  std::string name;
  int64_t timeMs = 0;
  Json params = Json::object();
};

struct ConfigSnapshot {
  Json values = Json::object();
  int64_t version = 1;
};

struct Message {
  int64_t seq = 0;
  std::string from;
  Json data = Json::object();
};

struct StoreCounts {
  Json events = Json::array();  // the first `limit` kept events, oldest first
  int64_t eventCount = 0;
  int64_t duplicates = 0;
  int64_t tokens = 0;
};

class Store {
 public:
  virtual ~Store() = default;
  virtual std::string kind() const = 0;
  virtual ConfigSnapshot config() = 0;
  // Replaces the values with a new version; with onlyIfChanged, equal values keep their version
  // (replicas starting with the same file do not bump it).
  virtual int64_t setConfig(const Json& values, bool onlyIfChanged) = 0;
  // Keeps each event id once; returns how many of the batch were new.
  virtual int64_t addEvents(const std::string& install, const std::vector<Event>& events) = 0;
  virtual void registerToken(const std::string& tokenHash) = 0;
  virtual bool tokenKnown(const std::string& tokenHash) = 0;
  virtual std::vector<Message> messagesAfter(int64_t after, int limit) = 0;
  virtual Message addMessage(const std::string& from, const Json& data) = 0;
  virtual StoreCounts counts(int eventLimit) = 0;
  virtual bool healthy() = 0;
};

std::unique_ptr<Store> makeMemoryStore();
// Connects, applies the migrations the database lacks and refuses a newer schema; throws
// std::runtime_error with one line saying why it cannot serve.
std::unique_ptr<Store> makePostgresStore(const std::string& url, int connections);
bool postgresBuiltIn();

}  // namespace cloud
