#if defined(CROWDRUN_CLOUD_SERVER)
#include "support/CloudServer.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#if defined(CROWDRUN_HAS_LIBPQ)
#include <libpq-fe.h>
#endif

namespace platform::testing {

int unusedLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

std::string storeName(CloudStore store) { return store == CloudStore::Memory ? "Memory" : "Postgres"; }

#if defined(CROWDRUN_HAS_LIBPQ)
namespace {
std::string withDatabase(const std::string& url, const std::string& name) {
  const size_t slash = url.rfind('/');
  return url.substr(0, slash + 1) + name;
}

std::vector<std::vector<std::string>> run(const std::string& url, const std::string& sql) {
  PGconn* conn = PQconnectdb(url.c_str());
  std::vector<std::vector<std::string>> rows;
  if (PQstatus(conn) != CONNECTION_OK) {
    const std::string error = PQerrorMessage(conn);
    PQfinish(conn);
    throw std::runtime_error(error);
  }
  PGresult* r = PQexec(conn, sql.c_str());
  const ExecStatusType status = PQresultStatus(r);
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    const std::string error = PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(conn);
    throw std::runtime_error(error);
  }
  for (int i = 0; i < PQntuples(r); ++i) {
    rows.emplace_back();
    for (int j = 0; j < PQnfields(r); ++j) rows.back().push_back(PQgetvalue(r, i, j));
  }
  PQclear(r);
  PQfinish(conn);
  return rows;
}
}  // namespace

TestDatabase::TestDatabase() {
  const char* cluster = std::getenv("CROWDRUN_TEST_DATABASE");
  if (!cluster || !*cluster) {
    const char* skipped = std::getenv("CROWDRUN_DATABASE_SKIPPED");
    whyNot_ = skipped && *skipped ? skipped
                                  : "no test database: CROWDRUN_TEST_DATABASE is not set (./test starts a "
                                    "throw-away cluster with scripts/pg-scratch)";
    return;
  }
  static std::atomic<int> counter{0};
  adminUrl_ = cluster;
  name_ = "crowdrun_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  try {
    run(adminUrl_, "CREATE DATABASE " + name_);
    url_ = withDatabase(adminUrl_, name_);
  } catch (const std::exception& e) {
    whyNot_ = std::string("the test cluster refused a new database: ") + e.what();
  }
}

TestDatabase::~TestDatabase() {
  if (url_.empty()) return;
  try {
    run(adminUrl_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  } catch (const std::exception&) {
  }
}

std::vector<std::vector<std::string>> TestDatabase::query(const std::string& sql) const { return run(url_, sql); }

void TestDatabase::drop() { run(adminUrl_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)"); }
#else
TestDatabase::TestDatabase() : whyNot_("the tests were built without libpq") {}
TestDatabase::~TestDatabase() = default;
std::vector<std::vector<std::string>> TestDatabase::query(const std::string&) const { return {}; }
void TestDatabase::drop() {}
#endif

CloudServer::CloudServer(const std::string& database, std::vector<std::string> extraArgs, const std::string& stderrFile,
                         const std::string& adminKey) {
  std::vector<std::string> argv = {CROWDRUN_CLOUD_SERVER, "--port", "0"};
  if (!adminKey.empty()) {
    argv.push_back("--admin-key");
    argv.push_back(adminKey);
  }
  if (!database.empty()) {
    argv.push_back("--database");
    argv.push_back(database);
  }
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  process_ = std::make_unique<ChildProcess>(argv, stderrFile);
  if (process_->readLine(firstLine_, 20000)) {
    const size_t at = firstLine_.find("listening on http://127.0.0.1:");
    if (at != std::string::npos) port_ = std::atoi(firstLine_.c_str() + at + 30);
  }
}

nlohmann::json CloudServer::admin(const std::string& method, const std::string& path, const nlohmann::json& body) {
  const httplib::Headers headers = {{"Authorization", std::string("Bearer ") + kCloudAdminKey}};
  auto res = method == "GET" ? get(path, headers) : post(path, body.dump(), headers);
  if (!res || res->status != 200) return nullptr;
  return nlohmann::json::parse(res->body, nullptr, false);
}

httplib::Result CloudServer::get(const std::string& path, const httplib::Headers& headers) {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(30, 0);
  return client.Get(path.c_str(), headers);
}

httplib::Result CloudServer::post(const std::string& path, const std::string& body, const httplib::Headers& headers) {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(30, 0);
  return client.Post(path.c_str(), headers, body, "application/json");
}

}  // namespace platform::testing
#endif
