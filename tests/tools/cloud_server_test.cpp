// The cloud server as clients it cannot trust and operators see it: its command line, the
// limits on what it accepts, the admin key, health and stopping, and what PostgreSQL keeps.
#if defined(CROWDRUN_CLOUD_SERVER)
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "support/ChildProcess.h"
#include "support/CloudServer.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using testing::ChildProcess;
using testing::CloudServer;
using testing::TestDatabase;

std::string tempFile(const std::string& name) {
  return (std::filesystem::path(::testing::TempDir()) / (name + "_" + std::to_string(getpid()))).string();
}

std::string readAll(const std::string& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Json bodyOf(const httplib::Result& r) { return r ? Json::parse(r->body, nullptr, false) : Json(); }

TEST(CloudServerCommandLine, AWrongValueIsOneLineAndStatusTwo) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--port", "99999"}, "--port"},
      {{"--port", "-1"}, "--port"},
      {{"--port", "http"}, "--port"},
      {{"--threads", "0"}, "--threads"},
      {{"--max-batch", "0"}, "--max-batch"},
      {{"--rate-limit", "-3"}, "--rate-limit"},
      {{"--config", "/nonexistent.json"}, "--config"},
      {{"--listen"}, "--listen"},
  };
  for (const auto& [args, named] : cases) {
    const std::string err = tempFile("cloud_cli_err");
    std::filesystem::remove(err);
    std::vector<std::string> argv = {CROWDRUN_CLOUD_SERVER};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess server(argv, err);
    EXPECT_EQ(server.wait(), 2) << args[0];
    const std::string text = readAll(err);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find(named), std::string::npos) << text;
  }
}

TEST(CloudServerCommandLine, ListensOnThePortItNamesAndHelpListsTheSettings) {
  const int port = testing::unusedLoopbackPort();
  ChildProcess server({CROWDRUN_CLOUD_SERVER, "--port", std::to_string(port)});
  std::string line;
  ASSERT_TRUE(server.readLine(line));
  EXPECT_NE(line.find("http://127.0.0.1:" + std::to_string(port) + " "), std::string::npos) << line;
  httplib::Client client("127.0.0.1", port);
  const auto health = client.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(bodyOf(health)["store"], "memory");

  ChildProcess help({CROWDRUN_CLOUD_SERVER, "--help"});
  std::string text, l;
  while (help.readLine(l, 5000)) text += l + "\n";
  EXPECT_EQ(help.wait(), 0);
  for (const char* option : {"--port", "--database", "--admin-key", "--max-body", "--rate-limit", "--drain-seconds"})
    EXPECT_NE(text.find(option), std::string::npos) << option;
}

TEST(CloudServerLimits, EveryRefusedFieldIsNamedAndNothingOfItsBatchIsKept) {
  CloudServer server;
  ASSERT_GT(server.port(), 0);
  const std::string ok = R"({"id":"a-1","name":"login","timeMs":5})";
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"/v1/events", "not json", "body"},
      {"/v1/events", R"({"events":[)" + ok + "]}", "install"},
      {"/v1/events", R"({"install":")" + std::string(200, 'i') + R"(","events":[)" + ok + "]}", "install"},
      {"/v1/events", R"({"install":"a"})", "events"},
      {"/v1/events", R"({"install":"a","events":{}})", "events"},
      {"/v1/events", R"({"install":"a","events":[]})", "events"},
      {"/v1/events", R"({"install":"a","events":[)" + ok + R"(,{"name":"x"}]})", "events[1].id"},
      {"/v1/events", R"({"install":"a","events":[{"id":"a-2"}]})", "events[0].name"},
      {"/v1/events", R"({"install":"a","events":[{"id":"a-2","name":"x","timeMs":"now"}]})", "events[0].timeMs"},
      {"/v1/events", R"({"install":"a","events":[{"id":"a-2","name":"x","params":[1]}]})", "events[0].params"},
      {"/v1/events", R"({"install":"a","events":[{"id":"a-2","name":"x","params":{"k":{}}}]})", "events[0].params.k"},
      {"/v1/register", R"({"token":"short"})", "token"},
      {"/v1/register", R"([])", "body"},
  };
  for (const auto& [path, body, field] : cases) {
    const auto r = server.post(path, body);
    ASSERT_TRUE(r) << body;
    EXPECT_EQ(r->status, 400) << body;
    EXPECT_EQ(bodyOf(r)["field"], field) << body << " -> " << r->body;
  }
  for (const char* after : {"-1", "abc", "99999999999999999999"}) {
    const auto r = server.get(std::string("/v1/messages?after=") + after, {{"Authorization", "Bearer x"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << after;
    EXPECT_EQ(bodyOf(r)["field"], "after");
  }
  EXPECT_EQ(server.events()["count"], 0) << "a batch with one bad event is refused whole";
}

TEST(CloudServerLimits, BodiesBatchesAndRatesAreCapped) {
  CloudServer server("", {"--max-body", "2048", "--max-batch", "3", "--rate-limit", "1", "--rate-burst", "3"});
  ASSERT_GT(server.port(), 0);
  auto batch = [](const std::string& install, int n, int first = 0) {
    Json events = Json::array();
    for (int i = 0; i < n; ++i)
      events.push_back({{"id", install + "-" + std::to_string(first + i)}, {"name", "login"}});
    return Json{{"install", install}, {"events", events}}.dump();
  };
  const auto big = server.post("/v1/register", Json{{"token", std::string(3000, 't')}}.dump());
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
  EXPECT_EQ(bodyOf(big)["field"], "body");
  const auto many = server.post("/v1/events", batch("a", 4));
  ASSERT_TRUE(many);
  EXPECT_EQ(many->status, 413);
  EXPECT_EQ(bodyOf(many)["field"], "events");

  for (int i = 0; i < 3; ++i) EXPECT_EQ(server.post("/v1/events", batch("a", 1, i))->status, 200) << i;
  const auto throttled = server.post("/v1/events", batch("a", 1, 9));
  ASSERT_TRUE(throttled);
  EXPECT_EQ(throttled->status, 429) << "the fourth request of one install within a second";
  EXPECT_GE(std::stoi(throttled->get_header_value("Retry-After")), 1);
  EXPECT_EQ(server.post("/v1/events", batch("b", 1))->status, 200) << "another install is not held up";
  EXPECT_EQ(server.events()["count"], 4);
}

TEST(CloudServerAdmin, OffWithoutAKeyRefusedWithAWrongOneAndTakenFromTheEnvironment) {
  {
    CloudServer server("", {}, "/dev/null", "");
    ASSERT_GT(server.port(), 0);
    EXPECT_EQ(server.get("/admin/events", {{"Authorization", "Bearer "}})->status, 404);
    EXPECT_EQ(server.post("/admin/config", "{}")->status, 404);
  }
  setenv("CROWDRUN_CLOUD_ADMIN_KEY", "from-the-environment", 1);
  CloudServer server("", {}, "/dev/null", "");
  unsetenv("CROWDRUN_CLOUD_ADMIN_KEY");
  ASSERT_GT(server.port(), 0);
  EXPECT_EQ(server.get("/admin/events", {{"Authorization", "Bearer wrong"}})->status, 401);
  EXPECT_EQ(server.get("/admin/events")->status, 401);
  EXPECT_EQ(server.get("/admin/events", {{"Authorization", "Bearer from-the-environment"}})->status, 200);
}

TEST(CloudServerStop, SigtermFinishesTheRequestInFlightAndTheHealthCheckSaysSoFirst) {
  CloudServer server("", {"--drain-seconds", "1"});
  ASSERT_GT(server.port(), 0);
  server.admin("POST", "/admin/mode", {{"configDelay", 1.5}});
  auto inFlight = std::async(std::launch::async, [&] {
    const auto r = server.get("/v1/config");
    return r ? r->status : -1;
  });
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(::kill(server.pid(), SIGTERM), 0);
  std::this_thread::sleep_for(200ms);
  const auto health = server.get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 503) << "the load balancer stops sending before the listener closes";
  EXPECT_EQ(inFlight.get(), 200);
  EXPECT_EQ(server.process().wait(), 0);
  EXPECT_FALSE(server.get("/healthz")) << "stopped";
}

// What only the PostgreSQL store can show: kept across restarts and shared by replicas.
class CloudServerDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    if (db.url().empty()) GTEST_SKIP() << db.whyNot();
  }
  TestDatabase db;
};

TEST_F(CloudServerDatabase, ReplicasAnswerAlikeAndEverythingOutlivesAKill) {
  auto a = std::make_unique<CloudServer>(db.url());
  CloudServer b(db.url());
  ASSERT_GT(a->port(), 0);
  ASSERT_GT(b.port(), 0);
  ASSERT_FALSE(a->admin("POST", "/admin/config", {{"TimeShowAdsGameOver", 12}}).is_null());
  const auto fromA = a->get("/v1/config");
  const auto fromB = b.get("/v1/config");
  ASSERT_TRUE(fromA && fromB);
  EXPECT_EQ(fromA->get_header_value("ETag"), fromB->get_header_value("ETag"));
  EXPECT_EQ(bodyOf(fromB)["values"]["TimeShowAdsGameOver"], 12);
  EXPECT_EQ(b.get("/v1/config", {{"If-None-Match", fromA->get_header_value("ETag")}})->status, 304);

  const std::string token(40, 'k');
  const httplib::Headers bearer = {{"Authorization", "Bearer " + token}};
  ASSERT_EQ(a->post("/v1/register", Json{{"token", token}}.dump())->status, 200);
  ASSERT_FALSE(b.admin("POST", "/admin/messages", {{"from", "studio"}, {"data", {{"k", "v"}}}}).is_null());
  const std::string batch = R"({"install":"i","events":[{"id":"i-1","name":"login"},{"id":"i-2","name":"level"}]})";
  ASSERT_EQ(a->post("/v1/events", batch)->status, 200);
  ASSERT_EQ(b.post("/v1/events", batch)->status, 200) << "the same batch again, at the other replica";

  ::kill(a->pid(), SIGKILL);
  a.reset();
  CloudServer again(db.url());
  ASSERT_GT(again.port(), 0);
  const Json view = again.events();
  EXPECT_EQ(view["count"], 2);
  EXPECT_EQ(view["duplicates"], 2);
  EXPECT_EQ(view["tokens"], 1);
  const Json messages = bodyOf(again.get("/v1/messages?after=0", bearer));
  ASSERT_EQ(messages["messages"].size(), 1u) << messages.dump();
  EXPECT_EQ(messages["messages"][0]["seq"], 1);
  EXPECT_EQ(messages["messages"][0]["data"]["k"], "v");
  EXPECT_EQ(again.get("/v1/messages?after=0", {{"Authorization", "Bearer " + std::string(40, 'x')}})->status, 401);
}

TEST_F(CloudServerDatabase, TokensAndTheDatabasePasswordAreNeitherStoredNorLogged) {
  const std::string err = tempFile("cloud_db_err");
  std::filesystem::remove(err);
  const std::string token = "tok-" + std::string(30, 'z') + "-secret";
  {
    CloudServer server(db.url(), {}, err);
    ASSERT_GT(server.port(), 0);
    ASSERT_EQ(server.post("/v1/register", Json{{"token", token}}.dump())->status, 200);
    ASSERT_EQ(server.get("/v1/messages?after=0", {{"Authorization", "Bearer " + token}})->status, 200);
  }
  EXPECT_EQ(db.query("SELECT count(*) FROM tokens WHERE hash = sha256(convert_to('" + token + "', 'UTF8'))")[0][0],
            "1");
  EXPECT_EQ(db.query("SELECT count(*) FROM tokens WHERE position(convert_to('secret', 'UTF8') in hash) > 0")[0][0],
            "0");
  const std::string log = readAll(err);
  EXPECT_EQ(log.find("secret"), std::string::npos) << log;
  const std::string password = db.url().substr(db.url().find(':', 14) + 1, 20);
  EXPECT_EQ(log.find(password), std::string::npos) << "the database URL's password stays out of the log";
}

TEST_F(CloudServerDatabase, ALostConnectionIsOpenedAgainAndANewerSchemaIsRefused) {
  {
    CloudServer server(db.url());
    ASSERT_GT(server.port(), 0);
    ASSERT_EQ(server.post("/v1/events", R"({"install":"i","events":[{"id":"i-1","name":"login"}]})")->status, 200);
    // As a database restart does: every connection of the server is dropped.
    db.query(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() AND "
        "pid <> pg_backend_pid()");
    const auto after = server.post("/v1/events", R"({"install":"i","events":[{"id":"i-2","name":"login"}]})");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200) << after->body;
    EXPECT_EQ(server.get("/healthz/store")->status, 200);
    EXPECT_EQ(server.events()["count"], 2);
  }
  db.query("INSERT INTO schema_migrations (version) VALUES (9999)");
  const std::string err = tempFile("cloud_schema_err");
  std::filesystem::remove(err);
  ChildProcess newer({CROWDRUN_CLOUD_SERVER, "--database", db.url()}, err);
  EXPECT_EQ(newer.wait(), 1);
  const std::string text = readAll(err);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find("schema is version 9999, newer than this server's"), std::string::npos) << text;
}

TEST_F(CloudServerDatabase, WithTheDatabaseGoneEventsWaitAndTheLastValuesStillServe) {
  CloudServer server(db.url());
  ASSERT_GT(server.port(), 0);
  ASSERT_FALSE(server.admin("POST", "/admin/config", {{"TimeShowAdsGameOver", 7}}).is_null());
  ASSERT_EQ(server.get("/v1/config")->status, 200);
  db.drop();
  const auto events = server.post("/v1/events", R"({"install":"i","events":[{"id":"i-1","name":"login"}]})");
  ASSERT_TRUE(events);
  EXPECT_EQ(events->status, 503) << "not kept, so the client sends it again";
  EXPECT_EQ(events->get_header_value("Retry-After"), "1");
  EXPECT_EQ(server.get("/healthz/store")->status, 503);
  EXPECT_EQ(server.get("/healthz")->status, 200) << "the replica itself serves: the balancer keeps it";
  const auto config = server.get("/v1/config");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->status, 200);
  EXPECT_EQ(bodyOf(config)["values"]["TimeShowAdsGameOver"], 7);
}

}  // namespace
}  // namespace platform
#endif
