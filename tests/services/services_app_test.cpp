// The services as the program runs them: embedded back end, reminders across launches, Escape.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <thread>
#include <unistd.h>

#include "support/ChildProcess.h"

namespace game {
namespace {

using Json = nlohmann::json;
using platform::testing::ChildProcess;

// Launches within one test share dataDir, which is how state passes from one process to the next.
// The process id and the test name in the path keep tests that run side by side apart.
class ServicesProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dataDir =
        std::filesystem::path(::testing::TempDir()) / ("services_" + std::to_string(getpid()) + "_" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dataDir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dataDir);
    std::filesystem::remove(stderrFile());
  }
  // The file lies beside the data directory, not in it, so TearDown has to delete it separately.
  std::string stderrFile() const { return dataDir.string() + ".stderr"; }
  std::unique_ptr<ChildProcess> launch() {
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{CROWDRUN_BINARY, "--control", "--cloud", "embedded", "--data-dir", dataDir.string()},
        stderrFile());
  }
  // Sends one command and reads one line as its reply. A failed send or read gives a JSON null,
  // and a malformed line gives a discarded value instead of an exception, so callers can test
  // is_object().
  static Json ask(ChildProcess& game, const std::string& command) {
    std::string line;
    if (!game.send(command) || !game.readLine(line)) return nullptr;
    return Json::parse(line, nullptr, false);
  }
  // Steps with short pauses until the log has the line; returns every line seen.
  static std::vector<std::string> stepUntilLogged(ChildProcess& game, const std::string& fragment) {
    std::vector<std::string> seen;
    // The pauses alone add up to 1.5 seconds before this gives up. It then returns what it has
    // seen, so the caller's checks fail instead of the test hanging.
    for (int i = 0; i < 300; ++i) {
      ask(game, "step 1");
      const Json log = ask(game, "log");
      if (log.is_object()) {
        // Lines are appended without removing repeats, so the exact counts in the tests rely on a
        // log reply not repeating earlier lines.
        for (const auto& l : log["lines"]) seen.push_back(l.get<std::string>());
      }
      for (const auto& l : seen) {
        if (l.find(fragment) != std::string::npos) return seen;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return seen;
  }

  std::filesystem::path dataDir;
};

TEST_F(ServicesProgram, TheEmbeddedBackEndStartsInOrderAndStoresTheConfiguredValue) {
  auto game = launch();
  const auto seen = stepUntilLogged(*game, "-----------Time Show Ads Over = ");
  std::vector<std::string> startup;
  for (const auto& l : seen) {
    if (l == "RemoteConfig configured and ready!" || l == "Fetching data..." || l == "Fetch completed successfully!" ||
        l.starts_with("Remote data loaded and ready (last fetch time ") ||
        l.starts_with("-----------Time Show Ads Over = ")) {
      // Twenty characters identify the line and cut off the fetch time and the value at its end.
      startup.push_back(l.substr(0, 20));
    }
  }
  EXPECT_EQ(startup, (std::vector<std::string>{"RemoteConfig configu", "Fetching data...", "Fetch completed succ",
                                               "Remote data loaded a", "-----------Time Show"}));
  // content/remote_config.json serves 30.
  EXPECT_EQ(ask(*game, "store get TimeShowAdsGameOver")["value"], 30);
  EXPECT_EQ(ask(*game, "cloud get config_test_string")["source"], "remote");
}

TEST_F(ServicesProgram, EachLaunchSchedulesOneReminderFourHoursAheadAndTheyStayListed) {
  for (int launchNo = 1; launchNo <= 3; ++launchNo) {
    auto game = launch();
    ask(*game, "step 2");
    const Json clock = ask(*game, "clock now");
    const Json list = ask(*game, "notify list");
    // Reminders of earlier launches are still in the data directory, so the second launch lists
    // two.
    ASSERT_EQ(list["pending"].size(), size_t(launchNo));
    const Json& newest = list["pending"].back();
    EXPECT_EQ(newest["title"], "Quellstrider!");
    // Milliseconds are brought to seconds first. The five seconds of tolerance cover the time
    // between scheduling and the clock query.
    EXPECT_NEAR(newest["fireTimeMs"].get<double>() / 1000.0, clock["unix"].get<double>() + 4 * 3600, 5.0);
    // The process has to be gone before the next one opens the same data directory.
    ask(*game, "quit");
    EXPECT_EQ(game->wait(), 0);
  }
}

TEST_F(ServicesProgram, AReminderThatFallsDueWhilePlayingIsDeliveredOnce) {
  auto game = launch();
  ask(*game, "step 2");
  // Four hours are 14400 seconds, so this lands one second past the fire time.
  ask(*game, "clock advance 14401");
  const auto seen = stepUntilLogged(*game, "Quellstrider!");
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                          [](const std::string& l) { return l.find("Quellstrider!") != std::string::npos; }),
            1);
  EXPECT_EQ(ask(*game, "notify list")["pending"].size(), 0u);
}

TEST_F(ServicesProgram, EscapeEndsTheProgramWithStatusZeroAndTheStoreIntact) {
  {
    // The inner scope disposes of the first process before the second reads the store.
    auto game = launch();
    ask(*game, "store set COINS 1234");
    ask(*game, "step 200");  // past the splash, on the main menu
    EXPECT_EQ(ask(*game, "key Escape")["ok"], true);
    ask(*game, "step 1");
    // The program ends by itself: its input is still open.
    EXPECT_EQ(game->wait(5000), 0);
  }
  auto game = launch();
  EXPECT_EQ(ask(*game, "store get COINS")["value"], 1234);
}

}  // namespace
}  // namespace game
