#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/cloud/CloudClient.h"
#include "platform/cloud/EmbeddedTransport.h"
#include "platform/core/Log.h"
#include "platform/store/MemoryStore.h"
#include "platform/time/WallClock.h"
#include "support/ScriptedCloud.h"

namespace platform {
namespace {

using testing::ScriptedTransport;
using testing::values;

using namespace std::chrono_literals;

class CloudClientTest : public ::testing::TestWithParam<WorkerMode> {
 protected:
  void SetUp() override {
    Log::clear();
    Log::setEchoToStderr(false);
    WallClock::reset();
    shared->fetches = {values({{"TimeShowAdsGameOver", "30"}})};
  }
  void TearDown() override { WallClock::reset(); }

  std::unique_ptr<CloudClient> makeClient(CloudSettings settings = {}) {
    settings.retrySeconds = 0.01;
    settings.maxRetrySeconds = 0.02;
    settings.messagePollSeconds = 0.01;
    return std::make_unique<CloudClient>(std::make_unique<ScriptedTransport>(shared), store, settings, GetParam());
  }
  template <class Pred>
  bool pumpUntil(CloudClient& client, Pred pred) {
    for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
      client.pump();
      if (pred()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  void settle(CloudClient& client) {
    pumpUntil(client, [&] { return client.idle(); });
  }

  std::shared_ptr<ScriptedTransport::Shared> shared = std::make_shared<ScriptedTransport::Shared>();
  MemoryStore store;
};

TEST_P(CloudClientTest, ContinuationsRunOnlyInPumpInTheOrderTasksFinished) {
  auto client = makeClient();
  std::vector<std::string> order;
  client->checkAndFixDependenciesAsync().continueWithOnMainThread(
      [&](const auto& t) { order.push_back(std::string(dependencyStatusName(t.result()))); });
  // A task already finished still continues through the queue, not inline.
  client->setDefaultsAsync({}).continueWithOnMainThread([&](const auto&) { order.push_back("defaults"); });
  EXPECT_TRUE(order.empty());
  ASSERT_TRUE(pumpUntil(*client, [&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"defaults", "Available"}));
}

TEST_P(CloudClientTest, ValuesComeFromDefaultsUntilAFetchIsActivated) {
  auto client = makeClient();
  client->setDefaultsAsync({{"config_test_int", int64_t(1)}, {"config_test_float", 1.0}, {"config_test_bool", false}});
  EXPECT_EQ(client->getValue("config_test_int").longValue(), 1);
  EXPECT_EQ(client->getValue("config_test_int").source, ValueSource::Default);
  EXPECT_EQ(client->getValue("TimeShowAdsGameOver").longValue(), 0);
  EXPECT_EQ(client->getValue("TimeShowAdsGameOver").source, ValueSource::Static);

  EXPECT_EQ(client->info().lastFetchStatus, FetchStatus::NoFetchYet) << "nothing fetched, nothing succeeded";
  auto fetch = client->fetchAsync(0s);
  EXPECT_EQ(client->info().lastFetchStatus, FetchStatus::Pending);
  ASSERT_TRUE(pumpUntil(*client, [&] { return fetch.isCompleted(); }));
  EXPECT_TRUE(fetch.isCompletedSuccessfully());
  EXPECT_EQ(client->info().lastFetchStatus, FetchStatus::Success);
  EXPECT_EQ(client->getValue("TimeShowAdsGameOver").longValue(), 0) << "fetched, not yet active";
  EXPECT_TRUE(client->activateAsync().isCompletedSuccessfully());
  EXPECT_EQ(client->getValue("TimeShowAdsGameOver").longValue(), 30);
  EXPECT_EQ(client->getValue("config_test_int").longValue(), 1) << "a key the server lacks keeps its default";
}

TEST_P(CloudClientTest, FetchOutcomesSetTheInfoTheGameReads) {
  ConfigFetchResult throttled;
  throttled.kind = ConfigFetchResult::Kind::Throttled;
  throttled.retryAfter = 90s;
  ConfigFetchResult error;
  error.error = "refused";
  shared->fetches = {throttled, error};
  WallClock::freeze(WallClock::TimePoint(1'800'000'000s));
  auto client = makeClient();

  auto first = client->fetchAsync(0s);
  ASSERT_TRUE(pumpUntil(*client, [&] { return first.isCompleted(); }));
  EXPECT_TRUE(first.isFaulted());
  EXPECT_EQ(client->info().lastFetchStatus, FetchStatus::Failure);
  EXPECT_EQ(client->info().lastFetchFailureReason, FetchFailureReason::Throttled);
  EXPECT_EQ(client->info().throttledEndTime, WallClock::TimePoint(1'800'000'090s));

  // While throttled the server is not asked at all.
  auto again = client->fetchAsync(0s);
  EXPECT_TRUE(again.isFaulted());
  EXPECT_EQ(shared->fetchEtags.size(), 1u);

  WallClock::advance(91s);
  auto third = client->fetchAsync(0s);
  ASSERT_TRUE(pumpUntil(*client, [&] { return third.isCompleted(); }));
  EXPECT_EQ(client->info().lastFetchFailureReason, FetchFailureReason::Error);
}

TEST_P(CloudClientTest, CacheExpirationDecidesWhetherTheServerIsAsked) {
  auto client = makeClient();
  auto first = client->fetchAsync(0s);
  ASSERT_TRUE(pumpUntil(*client, [&] { return first.isCompleted(); }));
  auto cached = client->fetchAsync(3600s);
  EXPECT_TRUE(cached.isCompletedSuccessfully());
  EXPECT_EQ(shared->fetchEtags.size(), 1u);
  auto forced = client->fetchAsync(0s);
  ASSERT_TRUE(pumpUntil(*client, [&] { return forced.isCompleted(); }));
  ASSERT_EQ(shared->fetchEtags.size(), 2u);
  EXPECT_EQ(shared->fetchEtags[1], "e1") << "the second fetch names what it has";
}

TEST_P(CloudClientTest, EventsWaitInTheStoreUntilTheServerHasThemAndSurviveARestart) {
  shared->eventsOk = false;
  {
    auto client = makeClient();
    client->logEvent(kEventLogin);
    client->logEvent("level_end", {{"level", "3"}});
    ASSERT_TRUE(pumpUntil(*client, [&] { return shared->sentBatches.size() >= 2; })) << "retried after a failure";
    EXPECT_EQ(client->queuedEvents(), 2u);
  }
  // The next launch finds them in the store and sends them, once, in order.
  shared->eventsOk = true;
  shared->sentBatches.clear();
  auto client = makeClient();
  EXPECT_EQ(client->queuedEvents(), 2u);
  ASSERT_TRUE(pumpUntil(*client, [&] { return client->queuedEvents() == 0; }));
  settle(*client);
  ASSERT_EQ(shared->sentBatches.size(), 1u);
  const std::string install = store.getString("cloud.install");
  EXPECT_EQ(shared->sentBatches[0], (std::vector<std::string>{install + "-1:login", install + "-2:level_end"}));
  for (const std::string& key : store.keys()) EXPECT_FALSE(key.starts_with("cloud.outbox.")) << key;
}

TEST_P(CloudClientTest, EventIdsAreNeverReusedAfterSending) {
  auto client = makeClient();
  client->logEvent("a");
  ASSERT_TRUE(pumpUntil(*client, [&] { return client->queuedEvents() == 0; }));
  client->logEvent("b");
  ASSERT_TRUE(pumpUntil(*client, [&] { return client->queuedEvents() == 0; }));
  ASSERT_EQ(shared->sentBatches.size(), 2u);
  EXPECT_NE(shared->sentBatches[0][0].substr(0, shared->sentBatches[0][0].find(':')),
            shared->sentBatches[1][0].substr(0, shared->sentBatches[1][0].find(':')));
}

TEST_P(CloudClientTest, BatchesAreCappedAndAnUnreadableRecordIsDroppedWithOneLine) {
  CloudSettings settings;
  settings.eventBatch = 2;
  store.setString("cloud.outbox.0000000000", "not json");
  auto client = makeClient(settings);
  for (int i = 0; i < 3; ++i) client->logEvent("e" + std::to_string(i));
  ASSERT_TRUE(pumpUntil(*client, [&] { return client->queuedEvents() == 0; }));
  settle(*client);
  ASSERT_EQ(shared->sentBatches.size(), 2u);
  EXPECT_EQ(shared->sentBatches[0].size(), 2u);
  EXPECT_EQ(shared->sentBatches[1].size(), 1u);
  EXPECT_FALSE(store.hasKey("cloud.outbox.0000000000"));
  EXPECT_TRUE(Log::contains("cloud: dropped 1 unreadable queued event(s)"));
}

TEST_P(CloudClientTest, MessagingRaisesTheTokenOnceAndEachMessageOnceAcrossLaunches) {
  shared->messages = {{1, {"studio", {{"k", "v"}}}}, {2, {"ops", {}}}};
  std::vector<std::string> heard;
  int tokens = 0;
  std::string token;
  for (int launch = 0; launch < 2; ++launch) {
    auto client = makeClient();
    client->tokenReceived.add(&heard, [&](const void*, const TokenReceivedArgs& t) {
      ++tokens;
      token = t.token;
    });
    client->messageReceived.add(&heard,
                                [&](const void*, const MessageReceivedArgs& m) { heard.push_back(m.message.from); });
    client->startMessaging();
    ASSERT_TRUE(pumpUntil(*client, [&] { return tokens == launch + 1 && store.getInt("cloud.messagesAfter") == 2; }));
    std::this_thread::sleep_for(30ms);
    settle(*client);
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"studio", "ops"}));
  EXPECT_EQ(token.size(), 32u);
  EXPECT_EQ(token.find(store.getString("cloud.install")), std::string::npos) << "the token is not the stored id";
}

// Every case on a worker thread and on the main thread (the browser build's way).
INSTANTIATE_TEST_SUITE_P(Workers, CloudClientTest, ::testing::Values(WorkerMode::Thread, WorkerMode::Inline),
                         [](const auto& info) { return info.param == WorkerMode::Thread ? "Thread" : "Inline"; });

TEST(ConfigValueTest, ReadsTextAsEachType) {
  struct Case {
    std::string text;
    int64_t asLong;
    double asDouble;
    bool asBool;
  };
  const Case cases[] = {{"30", 30, 30.0, false}, {"4294967301", 4294967301LL, 4294967301.0, false},
                        {"2.5", 2, 2.5, false},  {"true", 0, 0.0, true},
                        {"1", 1, 1.0, true},     {" 7 ", 7, 7.0, false},
                        {"text", 0, 0.0, false}, {"", 0, 0.0, false}};
  for (const Case& c : cases) {
    const ConfigValue v{c.text, ValueSource::Remote};
    EXPECT_EQ(v.longValue(), c.asLong) << c.text;
    EXPECT_DOUBLE_EQ(v.doubleValue(), c.asDouble) << c.text;
    EXPECT_EQ(v.booleanValue(), c.asBool) << c.text;
  }
}

class EmbeddedTransportTest : public ::testing::Test {
 protected:
  void write(const std::string& text) { std::ofstream(file) << text; }
  std::filesystem::path file = std::filesystem::path(::testing::TempDir()) /
                               ("remote_config_" + std::to_string(::getpid()) + "_" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
  void TearDown() override { std::filesystem::remove(file); }
};

TEST_F(EmbeddedTransportTest, ServesTheFileWithAnEtagAndItsOwnThrottleAndFailure) {
  write(R"({"values": {"TimeShowAdsGameOver": 30, "s": "text", "b": true}})");
  EmbeddedTransport t(file);
  const ConfigFetchResult first = t.fetchConfig("");
  ASSERT_EQ(first.kind, ConfigFetchResult::Kind::Values) << first.error;
  EXPECT_EQ(first.values.at("TimeShowAdsGameOver"), "30");
  EXPECT_EQ(first.values.at("s"), "text");
  EXPECT_EQ(first.values.at("b"), "true");
  EXPECT_EQ(t.fetchConfig(first.etag).kind, ConfigFetchResult::Kind::NotModified);

  write(R"({"values": {}, "minimumFetchIntervalSeconds": 3600})");
  const ConfigFetchResult throttled = t.fetchConfig(first.etag);
  EXPECT_EQ(throttled.kind, ConfigFetchResult::Kind::Throttled);
  EXPECT_GT(throttled.retryAfter.count(), 3500);

  write(R"({"values": {}, "failFetches": true})");
  EXPECT_EQ(t.fetchConfig("").kind, ConfigFetchResult::Kind::Error);
  write("{broken");
  const ConfigFetchResult broken = t.fetchConfig("");
  EXPECT_EQ(broken.kind, ConfigFetchResult::Kind::Error);
  EXPECT_NE(broken.error.find(file.string()), std::string::npos) << "the error names the file";
}

TEST_F(EmbeddedTransportTest, TheValidatorsCheckNamesTheFileAndTheProblem) {
  struct Case {
    const char* text;
    const char* problem;  // nullptr: valid
  };
  const Case cases[] = {
      {R"({"values": {"a": 1, "b": "x", "c": true}, "failFetches": true, "messages": [{"from": "s"}]})", nullptr},
      {R"({"values": {"a": [1]}})", "values.a must be text, a number or a bool"},
      {R"({"values": {}, "minimumFetchIntervalSeconds": -1})", "minimumFetchIntervalSeconds"},
      {R"({"values": {}, "messages": [{"data": {}}]})", "every message needs a \"from\""},
      {R"({"values": {}, "colour": 1})", "unknown setting \"colour\""},
      {R"({"failFetches": false})", "\"values\" is missing"}};
  for (const Case& c : cases) {
    write(c.text);
    const std::string err = EmbeddedTransport::checkFile(file);
    if (!c.problem) {
      EXPECT_EQ(err, "") << c.text;
      continue;
    }
    EXPECT_NE(err.find(file.string()), std::string::npos) << c.text;
    EXPECT_NE(err.find(c.problem), std::string::npos) << c.text << " -> " << err;
  }
}

TEST(CloudSettingsTest, BadSettingsAreRefusedWithTheFileNamedAndChangeNothing) {
  const auto file =
      std::filesystem::path(::testing::TempDir()) / ("cloud_settings_" + std::to_string(::getpid()) + ".json");
  struct Case {
    const char* text;
    const char* problem;
  };
  const Case cases[] = {{R"({"url": "ftp://x"})", "url expects an http:// or https:// URL"},
                        {R"({"url": "http://"})", "names no host"},
                        {R"({"eventBatch": 0})", "eventBatch must be a number of at least 1"},
                        {R"({"dependencyStatus": "Fine"})", "dependencyStatus"},
                        {R"({"colour": 1})", "unknown setting \"colour\""},
                        {"[1]", "expected an object"}};
  for (const Case& c : cases) {
    std::ofstream(file) << c.text;
    CloudSettings s;
    const std::string err = loadCloudSettings(file, s);
    EXPECT_NE(err.find(file.string()), std::string::npos) << c.text;
    EXPECT_NE(err.find(c.problem), std::string::npos) << c.text << " -> " << err;
    EXPECT_EQ(s.url, "");
    EXPECT_EQ(s.eventBatch, 50u);
  }
  std::ofstream(file)
      << R"({"url": "http://127.0.0.1:9", "dependencyStatus": "UnavailableMissing", "retrySeconds": 0.5})";
  CloudSettings s;
  EXPECT_EQ(loadCloudSettings(file, s), "");
  EXPECT_EQ(s.url, "http://127.0.0.1:9");
  EXPECT_EQ(s.dependencyStatus, DependencyStatus::Missing);
  EXPECT_DOUBLE_EQ(s.retrySeconds, 0.5);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace platform
