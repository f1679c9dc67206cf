/*
 * Tests FirebaseControl against a real CloudClient whose transport is scripted, so answers are
 * fixed while the worker still runs beside the frames. A test puts its answers into the shared
 * script, calls start, and steps frames until an expected line is logged; the log is the main
 * evidence of what happened and in which order. The store and the recorded requests show the
 * lasting effects. Because the worker's timing varies, tests wait for lines instead of counting
 * frames, and the independent token line is allowed at any position.
 */
#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/cloud/CloudClient.h"
#include "platform/core/Log.h"
#include "platform/core/Services.h"
#include "platform/time/WallClock.h"
#include "services/FirebaseControl.h"
#include "support/Harness.h"
#include "support/ScriptedCloud.h"

namespace game {
namespace {

using namespace std::chrono_literals;
using platform::ConfigFetchResult;
using platform::Log;
using platform::testing::ScriptedTransport;

// The script object is shared between the test and the transport. It can therefore be filled
// before start and still be read after the client is gone.
class FirebaseControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the clock frozen, a time that the test formats itself equals the one written to the
    // log.
    platform::WallClock::freeze(platform::WallClock::TimePoint(1'800'000'000s));
    shared->fetches = {platform::testing::values({{"TimeShowAdsGameOver", "30"}, {"config_test_int", "7"}})};
  }
  // The service entry is cleared before the client is destroyed, so the world is not left with a
  // dangling pointer to it.
  void TearDown() override {
    platform::Services::of(h.world).setCloud(nullptr);
    cloud.reset();
    platform::WallClock::reset();
  }

  // Answers must be scripted before this call. The client is registered before Splash loads, so it
  // is in place when the scene's components start. The short poll interval keeps message tests
  // quick.
  void start(platform::CloudSettings settings = {}) {
    settings.messagePollSeconds = 0.01;
    cloud = std::make_unique<platform::CloudClient>(std::make_unique<ScriptedTransport>(shared), h.store, settings);
    platform::Services::of(h.world).setCloud(cloud.get());
    h.load("Splash");
  }
  // Steps frames, giving the worker time, until the line is logged.
  bool stepUntilLogged(const std::string& fragment) {
    // Gives up after 2000 rounds, each one frame and at least 1 ms of sleep. Stepping alone could
    // use up the frames before the worker thread had run. The check after the loop catches a line
    // logged by the very last step.
    for (int i = 0; i < 2000; ++i) {
      if (Log::contains(fragment)) return true;
      h.step();
      std::this_thread::sleep_for(1ms);
    }
    return Log::contains(fragment);
  }
  // Fifty more frames let late lines arrive, so a test that compares the whole log also notices
  // ones that should not be there.
  void settle() {
    for (int i = 0; i < 50; ++i) {
      h.step();
      std::this_thread::sleep_for(1ms);
    }
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& l : Log::lines()) out.push_back((l.level == platform::LogLevel::Error ? "error: " : "") + l.text);
    return out;
  }
  // The log lines of this component, in order, without the engine's own.
  std::vector<std::string> gameLines() const {
    std::vector<std::string> out;
    for (const std::string& l : lines()) {
      // Lines without ": " pass, and those with it pass only for three known beginnings. "Fetching
      // data..." is kept, for example, while a line such as "cloud: ready" is dropped. A new game
      // line that contains ": " needs its beginning added here, or the tests will not see it.
      if (l.find(": ") == std::string::npos || l.starts_with("Received") || l.starts_with("config_test") ||
          l.starts_with("error: Could not")) {
        if (!l.starts_with("cloud:") && !l.starts_with("notify:")) out.push_back(l);
      }
    }
    return out;
  }

  platform::testing::Harness h;
  std::shared_ptr<ScriptedTransport::Shared> shared = std::make_shared<ScriptedTransport::Shared>();
  // Declared last and so destroyed first: the client works on the store inside h.
  std::unique_ptr<platform::CloudClient> cloud;
};

TEST_F(FirebaseControlTest, StartsInTheOrderOfTheDesignAndStoresTheFetchedValue) {
  start();
  ASSERT_TRUE(stepUntilLogged("-----------Time Show Ads Over = "));
  ASSERT_TRUE(stepUntilLogged("Received Registration Token: "));
  settle();
  const std::string fetchTime = platform::formatLocalTime(platform::WallClock::now());
  // The token arrives on its own, at any point of the chain; the chain keeps its order.
  std::vector<std::string> lines = gameLines();
  // An exact match, so the line must end right after the colon and the token itself must not
  // follow it. It is then taken out, which leaves the chain to be compared in strict order.
  const auto token = std::find(lines.begin(), lines.end(), "Received Registration Token: ");
  ASSERT_NE(token, lines.end());
  lines.erase(token);
  EXPECT_EQ(lines, (std::vector<std::string>{"RemoteConfig configured and ready!", "Fetching data...",
                                             "Fetch completed successfully!",
                                             "Remote data loaded and ready (last fetch time " + fetchTime + ").",
                                             "-----------Time Show Ads Over = 30"}));
  EXPECT_EQ(h.store.getInt("TimeShowAdsGameOver", -1), 30);
  auto* control = h.component<FirebaseControl>("Firebase");
  ASSERT_NE(control, nullptr);
  EXPECT_TRUE(control->isFirebaseInitialized);
  // The login event was logged at once, before the check finished.
  ASSERT_EQ(shared->sentBatches.size(), 1u);
  EXPECT_EQ(shared->sentBatches[0].size(), 1u);
  EXPECT_NE(shared->sentBatches[0][0].find(":login"), std::string::npos);
}

TEST_F(FirebaseControlTest, TheStoredValueIsTheLow32BitsOfTheRemoteOne) {
  struct Case {
    const char* remote;  // nullptr: the server has no such key
    int32_t stored;
  };
  // 4294967301 is 2^32 + 5, so its low 32 bits are 5; 2147483648 is 2^31, which wraps to the
  // smallest int32. A missing key counts as 0 and is stored too.
  const Case cases[] = {{nullptr, 0}, {"4294967301", 5}, {"-1", -1}, {"2147483648", INT32_MIN}, {"45", 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remote ? c.remote : "absent");
    // The log is searched from its start, so a line left by the previous case would end the wait
    // too early.
    Log::clear();
    std::map<std::string, std::string> v;
    if (c.remote) v["TimeShowAdsGameOver"] = c.remote;
    shared->fetches = {platform::testing::values(v)};
    // A value that no case expects, so the 0 of the absent key must have been written and is not
    // just what the store held.
    h.store.setInt("TimeShowAdsGameOver", 12345);
    start();
    ASSERT_TRUE(stepUntilLogged("-----------Time Show Ads Over = "));
    EXPECT_TRUE(Log::contains("-----------Time Show Ads Over = " + std::to_string(c.stored)));
    EXPECT_EQ(h.store.getInt("TimeShowAdsGameOver"), c.stored);
    // Each case builds a new client, and the world must let go of the old one before it is
    // destroyed.
    platform::Services::of(h.world).setCloud(nullptr);
    cloud.reset();
  }
}

TEST_F(FirebaseControlTest, AFailedOrThrottledFetchLogsItsOutcomeAndLeavesTheStoredValue) {
  ConfigFetchResult throttled;
  throttled.kind = ConfigFetchResult::Kind::Throttled;
  throttled.retryAfter = 3600s;
  ConfigFetchResult error;
  // Sets just the error text and keeps the default kind, which is the case reported as an unknown
  // reason.
  error.error = "connection refused";
  struct Case {
    ConfigFetchResult answer;
    std::string reasonLine;
  };
  const Case cases[] = {
      {throttled, "Fetch throttled until " + platform::formatLocalTime(platform::WallClock::now() + 3600s)},
      {error, "Fetch failed for unknown reason"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reasonLine);
    Log::clear();
    shared->fetches = {c.answer};
    // Must still be 12 at the end: after a failed fetch the last good value stays in use.
    h.store.setInt("TimeShowAdsGameOver", 12);
    start();
    ASSERT_TRUE(stepUntilLogged(c.reasonLine));
    const auto all = gameLines();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2], "Fetch encountered an error.");
    EXPECT_EQ(all.back(), c.reasonLine);
    EXPECT_EQ(h.store.getInt("TimeShowAdsGameOver"), 12);
    EXPECT_FALSE(Log::contains("Remote data loaded"));
    platform::Services::of(h.world).setCloud(nullptr);
    cloud.reset();
  }
}

// A missing dependency stops the chain before the fetch: no request is recorded, the initialized
// flag stays false and the key is not even created in the store. The registration token still
// arrives, as it does not depend on the check.
TEST_F(FirebaseControlTest, UnavailableDependenciesGiveOneErrorLineAndNoFetch) {
  platform::CloudSettings settings;
  settings.dependencyStatus = platform::DependencyStatus::Missing;
  start(settings);
  // Waits for both rather than for a fixed time: a loaded machine may answer late.
  ASSERT_TRUE(stepUntilLogged("Could not resolve all Firebase dependencies"));
  ASSERT_TRUE(stepUntilLogged("Received Registration Token: "));
  settle();
  // The token and the dependency check come back from the worker independently, in either order.
  EXPECT_THAT(gameLines(), ::testing::UnorderedElementsAre(
                               "Received Registration Token: ",
                               "error: Could not resolve all Firebase dependencies: UnavailableMissing"));
  EXPECT_TRUE(shared->fetchEtags.empty());
  EXPECT_FALSE(h.component<FirebaseControl>("Firebase")->isFirebaseInitialized);
  EXPECT_FALSE(h.store.hasKey("TimeShowAdsGameOver"));
}

TEST_F(FirebaseControlTest, DisplayDataShowsTheFourTestSettings) {
  start();
  ASSERT_TRUE(stepUntilLogged("-----------Time Show Ads Over = "));
  // Nothing is stepped between this and the comparison, so the unfiltered log can be matched
  // exactly. The 7 comes from the fetch scripted in SetUp; the other three settings were not
  // fetched and show their local defaults.
  Log::clear();
  h.component<FirebaseControl>("Firebase")->DisplayData();
  EXPECT_EQ(lines(),
            (std::vector<std::string>{"Current Data:", "config_test_string: default local string", "config_test_int: 7",
                                      "config_test_float: 1", "config_test_bool: False"}));
}

TEST_F(FirebaseControlTest, MessagesAreLoggedBySenderAndTheTokenNever) {
  shared->messages = {{1, {"studio-news", {}}}};
  start();
  ASSERT_TRUE(stepUntilLogged("Received a new message from: studio-news"));
  const std::string install = h.store.getString("cloud.install");
  ASSERT_FALSE(install.empty());
  std::string token;
  // The token is not in the log, so the test listens for it itself and starts messaging again to
  // have it delivered.
  cloud->tokenReceived.add(&token, [&](const void*, const platform::TokenReceivedArgs& t) { token = t.token; });
  cloud->startMessaging();
  for (int i = 0; i < 200 && token.empty(); ++i) settle();
  // Needed for the loop below to mean anything: an empty string is found at position 0 of every
  // line.
  ASSERT_FALSE(token.empty());
  for (const std::string& l : lines()) EXPECT_EQ(l.find(token), std::string::npos) << l;
}

TEST_F(FirebaseControlTest, AFetchThatEndsAfterTheComponentIsGoneStillStoresItsValue) {
  start();
  ASSERT_TRUE(stepUntilLogged("Fetching data..."));
  // Destroyed once the fetch has been announced and before its result is logged. The steps that
  // store the value must therefore not rely on the component still being there.
  h.world.destroy(h.find("Firebase"));
  ASSERT_TRUE(stepUntilLogged("-----------Time Show Ads Over = 30"));
  EXPECT_EQ(h.store.getInt("TimeShowAdsGameOver"), 30);
  EXPECT_EQ(cloud->tokenReceived.size(), 0u) << "the destroyed component stopped listening";
}

TEST_F(FirebaseControlTest, EscapeQuitsTheApplicationOnEveryScreenAfterTheSplash) {
  start();
  h.step();
  h.load("MainMenu");
  h.step();
  EXPECT_EQ(h.world.findComponents<FirebaseControl>().size(), 1u) << "kept from the splash, started once";
  // Checked before the key press, so the request to quit can only come from Escape.
  EXPECT_FALSE(h.world.quitRequested());
  h.key(platform::Key::Escape);
  h.step();
  EXPECT_TRUE(h.world.quitRequested());
}

}  // namespace
}  // namespace game
