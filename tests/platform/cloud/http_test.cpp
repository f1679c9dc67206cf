// The HTTP back end against the cloud server, and the game against both, over either store.
#if defined(CROWDRUN_CLOUD_SERVER) && defined(CROWDRUN_HAS_CURL)
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "platform/cloud/CloudClient.h"
#include "platform/cloud/HttpTransport.h"
#include "support/ChildProcess.h"
#include "support/CloudServer.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using testing::ChildProcess;
using testing::CloudServer;
using testing::CloudStore;
using testing::TestDatabase;

// A server over the store a test's parameter names; a test over PostgreSQL is skipped, with the
// reason, when there is no test cluster.
class OverEitherStore : public ::testing::TestWithParam<CloudStore> {
 protected:
  void SetUp() override {
    if (GetParam() == CloudStore::Postgres) {
      db_ = std::make_unique<TestDatabase>();
      if (db_->url().empty()) GTEST_SKIP() << db_->whyNot();
    }
  }
  std::string database() const { return db_ ? db_->url() : std::string(); }

 private:
  std::unique_ptr<TestDatabase> db_;
};

CloudSettings quickSettings() {
  CloudSettings s;
  s.connectTimeoutSeconds = 2;
  s.requestTimeoutSeconds = 5;
  return s;
}

using HttpTransportOverStore = OverEitherStore;

TEST_P(HttpTransportOverStore, SpeaksTheProtocolOfTheServer) {
  CloudServer server(database());
  ASSERT_GT(server.port(), 0);
  ASSERT_FALSE(server.admin("POST", "/admin/config", {{"TimeShowAdsGameOver", 25}, {"s", "text"}}).is_null());
  HttpTransport t(server.url(), quickSettings());

  const ConfigFetchResult first = t.fetchConfig("");
  ASSERT_EQ(first.kind, ConfigFetchResult::Kind::Values) << first.error;
  EXPECT_EQ(first.values.at("TimeShowAdsGameOver"), "25");
  EXPECT_EQ(first.values.at("s"), "text");
  EXPECT_FALSE(first.etag.empty());
  EXPECT_EQ(t.fetchConfig(first.etag).kind, ConfigFetchResult::Kind::NotModified);

  server.admin("POST", "/admin/mode", {{"throttleSeconds", 120}});
  const ConfigFetchResult throttled = t.fetchConfig(first.etag);
  EXPECT_EQ(throttled.kind, ConfigFetchResult::Kind::Throttled);
  EXPECT_GE(throttled.retryAfter.count(), 119);
  EXPECT_LE(throttled.retryAfter.count(), 120);

  const std::string token(32, 'a');
  EXPECT_FALSE(t.fetchMessages(token, 0).ok) << "an unregistered token is refused";
  ASSERT_TRUE(t.registerToken(token).ok);
  server.admin("POST", "/admin/messages", {{"from", "studio"}, {"data", {{"k", "v"}}}});
  const MessagesResult messages = t.fetchMessages(token, 0);
  ASSERT_TRUE(messages.ok) << messages.error;
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].message.from, "studio");
  EXPECT_EQ(messages.messages[0].message.data.at("k"), "v");
  EXPECT_TRUE(t.fetchMessages(token, messages.messages[0].seq).messages.empty());

  const OutgoingEvent e{"install-1", "login", 5, {}};
  EXPECT_TRUE(t.postEvents("install", {e}).ok);
  EXPECT_TRUE(t.postEvents("install", {e}).ok);
  const Json events = server.events();
  EXPECT_EQ(events["events"].size(), 1u) << "the server keeps an event id once";
  EXPECT_EQ(events["duplicates"], 1);
}

TEST(HttpTransportTest, ADeadServerIsAnErrorAndAbortEndsASlowRequestAtOnce) {
  HttpTransport dead("http://127.0.0.1:" + std::to_string(testing::unusedLoopbackPort()), quickSettings());
  const ConfigFetchResult r = dead.fetchConfig("");
  EXPECT_EQ(r.kind, ConfigFetchResult::Kind::Error);
  EXPECT_FALSE(r.error.empty());
  EXPECT_FALSE(dead.postEvents("i", {{"i-1", "login", 0, {}}}).ok);

  CloudServer server;
  ASSERT_GT(server.port(), 0);
  server.admin("POST", "/admin/mode", {{"configDelay", 30}});
  CloudSettings slow = quickSettings();
  slow.requestTimeoutSeconds = 60;
  HttpTransport t(server.url(), slow);
  std::thread aborter([&] {
    std::this_thread::sleep_for(200ms);
    t.abort();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(t.fetchConfig("").kind, ConfigFetchResult::Kind::Error);
  aborter.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "the abort, not the server, ended it";
}

TEST(HttpTransportTest, TheDescriptionNeverShowsACredentialInTheUrl) {
  EXPECT_EQ(HttpTransport("http://user:secret@127.0.0.1:9/base", quickSettings()).describe(),
            "http://127.0.0.1:9/base");
  EXPECT_EQ(HttpTransport("https://example.test/", quickSettings()).describe(), "https://example.test");
}

// The game program against the development server, driven through --control.
class GameAgainstServer : public OverEitherStore {
 protected:
  void SetUp() override {
    OverEitherStore::SetUp();
    if (IsSkipped()) return;
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dataDir = std::filesystem::path(::testing::TempDir()) / ("cloud_game_" + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(dataDir);
  }
  void TearDown() override { std::filesystem::remove_all(dataDir); }

  std::unique_ptr<ChildProcess> launch(const std::string& url) {
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{CROWDRUN_BINARY, "--control", "--cloud", url, "--data-dir", dataDir.string()},
        (dataDir.string() + ".stderr"));
  }
  static Json ask(ChildProcess& game, const std::string& command) {
    std::string line;
    if (!game.send(command) || !game.readLine(line)) return nullptr;
    return Json::parse(line, nullptr, false);
  }
  // Steps a frame at a time, with a pause, until the log shows the line; returns the lines seen.
  static bool stepUntilLogged(ChildProcess& game, const std::string& fragment, std::vector<std::string>& seen,
                              int tries = 400) {
    for (int i = 0; i < tries; ++i) {
      ask(game, "step 1");
      const Json log = ask(game, "log");
      if (log.is_object()) {
        for (const auto& l : log["lines"]) seen.push_back(l.get<std::string>());
      }
      for (const auto& l : seen) {
        if (l.find(fragment) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  std::filesystem::path dataDir;
};

TEST_P(GameAgainstServer, AFetchStoresTheServedValueAndAThrottledOneSaysUntilWhen) {
  CloudServer server(database());
  ASSERT_GT(server.port(), 0);
  server.admin("POST", "/admin/config", {{"TimeShowAdsGameOver", 41}});
  {
    auto game = launch(server.url());
    std::vector<std::string> seen;
    ASSERT_TRUE(stepUntilLogged(*game, "-----------Time Show Ads Over = 41", seen));
    EXPECT_EQ(ask(*game, "store get TimeShowAdsGameOver")["value"], 41);
    ask(*game, "quit");
    EXPECT_EQ(game->wait(), 0);
  }
  server.admin("POST", "/admin/mode", {{"throttleSeconds", 600}});
  auto game = launch(server.url());
  std::vector<std::string> seen;
  ASSERT_TRUE(stepUntilLogged(*game, "Fetch throttled until ", seen));
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Fetch encountered an error."), seen.end());
  EXPECT_EQ(ask(*game, "store get TimeShowAdsGameOver")["value"], 41) << "a throttled fetch keeps the stored value";
}

TEST_P(GameAgainstServer, ADeadOrSlowServerNeverHoldsUpAFrame) {
  {
    auto game = launch("http://127.0.0.1:" + std::to_string(testing::unusedLoopbackPort()));
    std::vector<std::string> seen;
    ASSERT_TRUE(stepUntilLogged(*game, "Fetch encountered an error.", seen));
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Fetch failed for unknown reason"), seen.end());
    const Json stepped = ask(*game, "step 120");
    EXPECT_EQ(stepped["ok"], true);
  }
  CloudServer server(database());
  ASSERT_GT(server.port(), 0);
  server.admin("POST", "/admin/mode", {{"configDelay", 20}});
  auto game = launch(server.url());
  std::vector<std::string> seen;
  ASSERT_TRUE(stepUntilLogged(*game, "Fetching data...", seen));
  // A server that takes 20 s to answer: 600 frames go by meanwhile, with the fetch still open.
  const Json stepped = ask(*game, "step 600");
  EXPECT_EQ(stepped["ok"], true);
  EXPECT_EQ(ask(*game, "cloud info")["lastFetchStatus"], "pending");
  ask(*game, "quit");
  EXPECT_EQ(game->wait(3000), 0) << "quitting does not wait for the server";
}

TEST_P(GameAgainstServer, EventsQueuedWhileTheServerIsDownArriveOnceAlsoAfterAKill) {
  CloudServer server(database());
  ASSERT_GT(server.port(), 0);
  server.admin("POST", "/admin/mode", {{"events", "fail"}});
  {
    auto game = launch(server.url());
    std::vector<std::string> seen;
    ASSERT_TRUE(stepUntilLogged(*game, "cloud: could not send 1 event(s)", seen));
    game->kill9();
  }
  // Kept by the server, but its answer is lost: the next launch sends again.
  server.admin("POST", "/admin/mode", {{"events", "drop-answer"}});
  {
    auto game = launch(server.url());
    std::vector<std::string> seen;
    ASSERT_TRUE(stepUntilLogged(*game, "cloud: could not send 2 event(s)", seen));
    game->kill9();
  }
  server.admin("POST", "/admin/mode", {{"events", "ok"}});
  for (int launchNo = 0; launchNo < 2; ++launchNo) {
    auto game = launch(server.url());
    std::vector<std::string> seen;
    for (int i = 0; i < 300 && server.events()["events"].size() < size_t(3 + launchNo); ++i) {
      ask(*game, "step 1");
      std::this_thread::sleep_for(10ms);
    }
    ask(*game, "step 30");
    ask(*game, "quit");
    EXPECT_EQ(game->wait(), 0);
  }
  const Json events = server.events();
  ASSERT_EQ(events["events"].size(), 4u) << events.dump();
  std::set<std::string> ids;
  for (const auto& e : events["events"]) {
    EXPECT_EQ(e["name"], "login");
    ids.insert(e["id"].get<std::string>());
  }
  EXPECT_EQ(ids.size(), 4u) << "one login per launch, each kept once";
  EXPECT_GE(events["duplicates"].get<int>(), 2) << "the batch whose answer was lost came again";
}

const auto kStores = ::testing::Values(CloudStore::Memory, CloudStore::Postgres);
const auto kStoreName = [](const ::testing::TestParamInfo<CloudStore>& info) { return testing::storeName(info.param); };
INSTANTIATE_TEST_SUITE_P(Store, HttpTransportOverStore, kStores, kStoreName);
INSTANTIATE_TEST_SUITE_P(Store, GameAgainstServer, kStores, kStoreName);

}  // namespace
}  // namespace platform
#endif
