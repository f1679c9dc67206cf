/*
 * Checks that reminders given to a NotificationService are stored, listed, delivered when due and
 * carried over to the next launch. Most cases use an in-memory store and a frozen clock: a test
 * schedules, moves the clock by hand, pumps the service, then reads the pending list, the sink's
 * record or the log. A restart is played by building a second service on the same store. The last
 * test starts the real game against a private D-Bus session bus and drives it by text commands.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/notify/NotificationService.h"
#include "platform/store/MemoryStore.h"
#include "platform/time/WallClock.h"
#include "support/ChildProcess.h"
#include "support/Program.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

class NotificationServiceTest : public ::testing::TestWithParam<WorkerMode> {
 protected:
  void SetUp() override {
    Log::clear();
    Log::setEchoToStderr(false);
    // Time stands still until a test advances it, so fire times can be compared for equality. The
    // clock is global state, which is why TearDown has to reset it.
    WallClock::freeze(WallClock::TimePoint(1'800'000'000s));
    channel.id = "channel_id";
    channel.name = "Default Channel";
  }
  void TearDown() override { WallClock::reset(); }

  Notification reminder(std::chrono::seconds ahead, std::string title = "Quellstrider!") {
    Notification n;
    n.title = std::move(title);
    n.text = "come back";
    n.fireTime = WallClock::now() + ahead;
    n.shouldAutoCancel = false;
    return n;
  }
  // Work may finish on another thread, so this pumps with 1 ms sleeps until the service reports
  // idle. After 2000 rounds, at least two seconds, it returns without failing, and the caller's
  // expectations must show the problem.
  void pumpUntilIdle(NotificationService& s) {
    for (int i = 0; i < 2000; ++i) {
      s.pump();
      if (s.idle()) return;
      std::this_thread::sleep_for(1ms);
    }
  }

  MemoryStore store;
  NotificationChannel channel;
};

TEST_P(NotificationServiceTest, ScheduledNotificationsSurviveARestartAndAreListedByFireTime) {
  {
    NotificationService s(store, nullptr, false, GetParam());
    s.registerChannel(channel);
    EXPECT_EQ(s.sendNotification(reminder(4h), "channel_id"), 1);
    EXPECT_EQ(s.sendNotification(reminder(1h, "sooner"), "channel_id"), 2);
  }
  // The first service is gone by now and no channel is registered again, so all that this one
  // knows came out of the store.
  NotificationService s(store, nullptr, false, GetParam());
  ASSERT_EQ(s.channels().size(), 1u);
  EXPECT_EQ(s.channels()[0].name, "Default Channel");
  ASSERT_EQ(s.pending().size(), 2u);
  // The order is by fire time, not by id: the one-hour reminder was sent second but comes first.
  EXPECT_EQ(s.pending()[0].notification.title, "sooner");
  EXPECT_EQ(s.pending()[1].notification.fireTime, WallClock::now() + 4h);
  EXPECT_FALSE(s.pending()[1].notification.shouldAutoCancel);
  EXPECT_EQ(s.sendNotification(reminder(2h), "channel_id"), 3) << "ids go on from the last launch";
}

TEST_P(NotificationServiceTest, AnUnknownChannelSchedulesNothing) {
  NotificationService s(store, nullptr, false, GetParam());
  EXPECT_EQ(s.sendNotification(reminder(4h), "nope"), 0);
  EXPECT_TRUE(s.pending().empty());
  EXPECT_TRUE(Log::contains("notify: no channel \"nope\""));
}

TEST_P(NotificationServiceTest, DueNotificationsAreDeliveredOnceWhenTheClockReachesThem) {
  std::vector<std::string> shown;
  std::mutex mutex;
  // In Thread mode the sink may be called off the test's thread, hence the lock. Returning true
  // reports the reminder as shown; returning false, as a later test does, sends its text to the
  // log instead.
  NotificationSink sink = [&](const NotificationChannel& c, const ScheduledNotification& n) {
    std::lock_guard lock(mutex);
    shown.push_back(c.id + "/" + n.notification.title);
    return true;
  };
  NotificationService s(store, sink, false, GetParam());
  s.registerChannel(channel);
  s.sendNotification(reminder(4h), "channel_id");
  pumpUntilIdle(s);
  EXPECT_TRUE(shown.empty());
  WallClock::advance(4h - 1s);
  pumpUntilIdle(s);
  EXPECT_TRUE(shown.empty());
  // The two advances add up to exactly 4 h, so a reminder is due at its fire time and not only
  // after it.
  WallClock::advance(1s);
  pumpUntilIdle(s);
  // A second round of pumping would expose a reminder that is delivered twice.
  pumpUntilIdle(s);
  EXPECT_EQ(shown, (std::vector<std::string>{"channel_id/Quellstrider!"}));
  EXPECT_TRUE(s.pending().empty());
  EXPECT_TRUE(Log::contains("notify: \"Quellstrider!\" shown on the desktop"));
  // The stored record must go as well, or the next launch would load the reminder and deliver it
  // again.
  for (const std::string& key : store.keys()) EXPECT_FALSE(key.starts_with("notify.pending.")) << key;
}

TEST_P(NotificationServiceTest, OverdueOnesFromAnEarlierRunGoToTheLogWhenTheDesktopCannotShowThem) {
  {
    NotificationService s(store, nullptr, false, GetParam());
    s.registerChannel(channel);
    s.sendNotification(reminder(4h), "channel_id");
  }
  // No service exists while the clock passes the fire time, so the next one loads a reminder that
  // is already an hour late.
  WallClock::advance(5h);
  NotificationService s(
      store, [](const NotificationChannel&, const ScheduledNotification&) { return false; }, false, GetParam());
  pumpUntilIdle(s);
  pumpUntilIdle(s);
  EXPECT_TRUE(Log::contains("notify: [channel_id] Quellstrider!: come back"));
  EXPECT_TRUE(s.pending().empty());
}

TEST_P(NotificationServiceTest, ARepeatingNotificationMovesToItsNextTimeAfterNow) {
  NotificationService s(store, nullptr, false, GetParam());
  s.registerChannel(channel);
  Notification n = reminder(1h);
  n.repeatSeconds = 3600;
  s.sendNotification(n, "channel_id");
  WallClock::advance(3h + 30min);  // three periods missed: one delivery
  s.pump();
  ASSERT_EQ(s.pending().size(), 1u);
  // From a start at T the times are T+1h, T+2h and T+3h, all missed at T+3h30. The next is T+4h,
  // 30 minutes from now, so the hourly rhythm is kept instead of restarting at the delivery.
  EXPECT_EQ(s.pending()[0].notification.fireTime, WallClock::now() + 30min);
  EXPECT_EQ(std::count_if(Log::lines().begin(), Log::lines().end(),
                          [](const LogLine& l) { return l.text.starts_with("notify: [channel_id]"); }),
            1);
}

TEST_P(NotificationServiceTest, StoredTextRoundTripsAndBrokenTextIsRefused) {
  ScheduledNotification s{7, "channel_id", reminder(4h)};
  s.notification.smallIcon = "icon_small";
  ScheduledNotification back;
  ASSERT_TRUE(scheduledFromText(scheduledToText(s), back));
  EXPECT_EQ(back.id, 7);
  // The text keeps the time in milliseconds; the frozen clock stands on a whole second, so nothing
  // is lost to rounding.
  EXPECT_EQ(back.notification.fireTime, s.notification.fireTime);
  EXPECT_EQ(back.notification.smallIcon, "icon_small");
  // In turn: no text, not an object, no fire time, an id of the wrong type, and a negative repeat.
  for (const char* broken : {"", "[]", "{\"id\": 1}", "{\"id\": \"x\", \"fireTimeMs\": 5}",
                             "{\"id\": 1, \"fireTimeMs\": 5, \"repeatSeconds\": -1}"}) {
    EXPECT_FALSE(scheduledFromText(broken, back)) << broken;
  }
  channel.importance = Importance::High;
  channel.lockScreenVisibility = 0;
  NotificationChannel c;
  ASSERT_TRUE(channelFromText(channelToText(channel), c));
  EXPECT_EQ(c.importance, Importance::High);
  EXPECT_EQ(c.lockScreenVisibility, 0);
  EXPECT_FALSE(channelFromText("{\"id\": \"a\", \"importance\": 9}", c));
}

// Every case on a worker thread and on the main thread (the browser build's way).
INSTANTIATE_TEST_SUITE_P(Workers, NotificationServiceTest, ::testing::Values(WorkerMode::Thread, WorkerMode::Inline),
                         [](const auto& info) { return info.param == WorkerMode::Thread ? "Thread" : "Inline"; });

// A session bus with no notification server, or with one the bus cannot start: the due reminder
// is written to the log within seconds, not held for the bus's timeout (and lost when the player
// quits first).
TEST(DesktopNotifications, WithNoServerAnsweringTheReminderGoesToTheLog) {
  constexpr const char* kSessionConfig = "/usr/share/dbus-1/session.conf";
  if (access("/usr/bin/dbus-daemon", X_OK) != 0 || access(kSessionConfig, R_OK) != 0) GTEST_SKIP() << "no dbus here";
  testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "services");
  // The bus can launch this service, but sleep never claims the name, so a call to it stays
  // unanswered.
  std::ofstream(dir.path() / "services" / "org.freedesktop.Notifications.service")
      << "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/sleep 4\n";
  for (const bool startable : {false, true}) {
    const auto config = dir.path() / (startable ? "startable.conf" : "empty.conf");
    std::ofstream(config) << "<busconfig><include>" << kSessionConfig << "</include>"
                          << (startable ? "<servicedir>" + (dir.path() / "services").string() + "</servicedir>" : "")
                          << "</busconfig>";
    // With --nofork the daemon stays this child process, and --print-address=1 writes its address
    // to standard output. Reading that line also waits until the bus is up.
    testing::ChildProcess bus(
        {"/usr/bin/dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address=1"});
    std::string address;
    ASSERT_TRUE(bus.readLine(address)) << "the bus did not start";
    // The variable is set only around the launch, so the game inherits it and the test process
    // does not keep it.
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    // Each round has its own data directory, data-0 or data-1, so the second does not load what
    // the first stored.
    testing::ChildProcess game({CROWDRUN_BINARY, "--headless", "--control", "--data-dir",
                                (dir.path() / ("data-" + std::to_string(startable))).string()});
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::string answer;
    game.send("step 200");
    // 14460 s is four hours and one minute.
    game.send("clock advance 14460");
    // One answer line is read for each command sent; skipping one would pair later answers with
    // the wrong command. In the loop below, the second line read is therefore the answer to "log".
    ASSERT_TRUE(game.readLine(answer) && game.readLine(answer));
    bool logged = false;
    // The limit is real time on the steady clock, since the game's own clock is moved by command.
    const auto until = std::chrono::steady_clock::now() + 8s;
    while (!logged && std::chrono::steady_clock::now() < until) {
      game.send("step 5");
      game.send("log");
      ASSERT_TRUE(game.readLine(answer) && game.readLine(answer));
      logged = answer.find("notify: [channel_id] ") != std::string::npos;
    }
    EXPECT_TRUE(logged) << (startable ? "a server the bus cannot start" : "no server");
    game.send("quit");
    EXPECT_EQ(game.wait(), 0);
  }
}

}  // namespace
}  // namespace platform
