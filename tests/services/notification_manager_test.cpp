/*
 * Checks the reminder that the Splash scene schedules on its first frame. The fixture freezes the
 * wall clock and plugs its own notification service into the world before any scene loads, so fire
 * times can be compared exactly and the pending list can be read back directly.
 */
#include <gtest/gtest.h>

#include "platform/core/Services.h"
#include "platform/notify/NotificationService.h"
#include "platform/time/WallClock.h"
#include "services/NotificationManager.h"
#include "support/Harness.h"

namespace game {
namespace {

using namespace std::chrono_literals;

class NotificationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::WallClock::freeze(platform::WallClock::TimePoint(1'800'000'000s));
    platform::Services::of(h.world).setNotifications(&service);
  }
  void TearDown() override {
    // Members are destroyed in reverse order, so the service goes before the harness. Detaching it
    // here keeps the world from holding a pointer to a dead service.
    platform::Services::of(h.world).setNotifications(nullptr);
    platform::WallClock::reset();
  }

  platform::testing::Harness h;
  // Declared after h because it is built on h.store.
  platform::NotificationService service{h.store, nullptr, false};
};

TEST_F(NotificationManagerTest, EachStartOfTheSplashSchedulesOneMoreReminderFourHoursAhead) {
  for (int start = 0; start < 3; ++start) {
    h.load("Splash");
    h.step();
    // The clock moves only here. The third start (i = 2) therefore happens 1200 s after the base
    // and its reminder is due at 1'800'000'000 + 1200 + 14400 = 1'800'015'600.
    platform::WallClock::advance(10min);
  }
  const auto& pending = service.pending();
  ASSERT_EQ(pending.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const auto& n = pending[size_t(i)].notification;
    EXPECT_EQ(n.fireTime, platform::WallClock::TimePoint(1'800'000'000s) + i * 10min + 4h);
    EXPECT_EQ(n.title, "Quellstrider!");
    EXPECT_EQ(n.text, "New York in under threat from city-wide and Super Heroes can stop it!");
    EXPECT_EQ(n.smallIcon, "icon_small");
    EXPECT_EQ(n.largeIcon, "icon_large");
    EXPECT_EQ(n.repeatSeconds, 0);
    EXPECT_FALSE(n.shouldAutoCancel);
    EXPECT_EQ(pending[size_t(i)].channelId, "channel_id");
  }
  // Three starts add three reminders but leave a single channel, since they all use the same
  // channel id.
  ASSERT_EQ(service.channels().size(), 1u);
  const platform::NotificationChannel c = service.channels()[0];
  EXPECT_EQ(c.id, "channel_id");
  EXPECT_EQ(c.name, "Default Channel");
  EXPECT_EQ(c.description, "Generic notifications");
  EXPECT_EQ(c.importance, platform::Importance::High);
  EXPECT_FALSE(c.canBypassDnd);
  EXPECT_FALSE(c.canShowBadge);
  EXPECT_FALSE(c.enableLights);
  EXPECT_FALSE(c.enableVibration);
  EXPECT_TRUE(c.vibrationPattern.empty());
  EXPECT_EQ(c.lockScreenVisibility, 0);
  EXPECT_TRUE(h.component<NotificationManager>("Notifications")->_checknotification);
}

TEST_F(NotificationManagerTest, AReminderAtHalfPastTenFiresAtHalfPastTwoTheNextDay) {
  // 2027-01-14 22:30:00 UTC; the fire time is a point in time, so the day rolls over in any zone.
  platform::WallClock::freeze(platform::WallClock::TimePoint(1'800'015'000s));
  // The clock is frozen again before loading, because the fire time is worked out from the time at
  // which the scene starts. It stands still afterwards, so the difference is exactly four hours.
  h.load("Splash");
  h.step();
  ASSERT_EQ(service.pending().size(), 1u);
  EXPECT_EQ(service.pending()[0].notification.fireTime - platform::WallClock::now(), 4h);
}

}  // namespace
}  // namespace game
