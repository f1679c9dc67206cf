#pragma once
// The cloud server on a free port of 127.0.0.1, over either store, steered through its admin
// interface; and a fresh database of the test cluster for each server that wants one.
#include <nlohmann/json.hpp>

#include <httplib.h>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace platform::testing {

// A loopback port nothing listens on: bound, then closed (free to listen on, or to find dead).
int unusedLoopbackPort();

enum class CloudStore { Memory, Postgres };
std::string storeName(CloudStore store);

// One database of the cluster ./test starts (CROWDRUN_TEST_DATABASE), dropped at the end.
class TestDatabase {
 public:
  // Empty url() and a reason when there is no cluster.
  TestDatabase();
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;
  const std::string& url() const { return url_; }
  const std::string& whyNot() const { return whyNot_; }
  // Runs SQL of the test's own; each row as the text of its columns.
  std::vector<std::vector<std::string>> query(const std::string& sql) const;
  // Drops it under its users' feet, as a database that goes away does.
  void drop();

 private:
  std::string adminUrl_;
  std::string name_;
  std::string url_;
  std::string whyNot_;
};

inline constexpr const char* kCloudAdminKey = "test-admin-key";

class CloudServer {
 public:
  // database empty: the memory store; adminKey empty: no admin interface.
  explicit CloudServer(const std::string& database = "", std::vector<std::string> extraArgs = {},
                       const std::string& stderrFile = "/dev/null", const std::string& adminKey = kCloudAdminKey);
  int port() const { return port_; }
  int pid() const { return process_->pid(); }
  ChildProcess& process() { return *process_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  const std::string& firstLine() const { return firstLine_; }
  nlohmann::json admin(const std::string& method, const std::string& path,
                       const nlohmann::json& body = nlohmann::json::object());
  nlohmann::json events() { return admin("GET", "/admin/events"); }
  httplib::Result get(const std::string& path, const httplib::Headers& headers = {});
  httplib::Result post(const std::string& path, const std::string& body, const httplib::Headers& headers = {});

 private:
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
  std::string firstLine_;
};

}  // namespace platform::testing
