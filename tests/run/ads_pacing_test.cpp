/*
 * Checks when a level end may attempt a full-screen ad, by comparing log lines and the stored time
 * of the last attempt. A test seeds the store, freezes the wall clock, then drives the game scene
 * through one level end with key C. Frames still advance game time while the wall clock stands
 * still, so the elapsed seconds come from the seeded texts alone and not from the two seconds
 * spent stepping. The clock must be frozen before the level end is played, because the pacing step
 * reads it then.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "platform/core/Log.h"
#include "platform/time/WallClock.h"
#include "run/InvariantDate.h"
#include "support/Harness.h"

namespace game {
namespace {

using namespace std::chrono_literals;

// The clock at a local time written in the stored form, plus some seconds.
void freezeAt(const std::string& local, std::chrono::milliseconds later = 0ms) {
  // ASSERT_TRUE needs a function returning void, so the helper sets the clock rather than handing
  // back a time.
  const auto t = parseInvariantDate(local);
  ASSERT_TRUE(t) << local;
  // The stored form ends at whole seconds, so fractions have to be added after the conversion:
  // 09:05:41 PM plus 4900ms freezes the clock at 09:05:45.9.
  platform::WallClock::freeze(platform::WallClock::Clock::from_time_t(toTimeT(*t)) + later);
}

std::vector<std::string> adsLines() {
  std::vector<std::string> out;
  for (const auto& l : platform::Log::lines()) {
    // rfind with position 0 is a prefix test. The first prefix also matches "Show Full ads win",
    // so both kinds of attempt are collected, in log order.
    if (l.text.rfind("Show Full ads", 0) == 0 || l.text.rfind("Second show ads: ", 0) == 0) out.push_back(l.text);
  }
  return out;
}

class Pacing : public ::testing::Test {
 protected:
  // The frozen clock is static state and would leak into the next test in the process.
  ~Pacing() override { platform::WallClock::reset(); }
  // One level end in the game scene; the pacing step runs 2 s later.
  void levelEnd() {
    h.load("Main");
    h.step();
    h.key(platform::Key::C);
    // 125 frames at 60 a second is about 2.08 s, five frames past the pacing step.
    h.step(60 * 2 + 5);
  }
  platform::testing::Harness h;
};

// With no count and no time stored there is nothing to measure from: the attempt is made, logged
// without "win" and without a seconds line, and leaves both values for the next level end.
TEST_F(Pacing, TheFirstLevelEndEverAttemptsAndRemembersWhen) {
  freezeAt("2021-03-07 09:05:41 PM");
  h.step();
  levelEnd();
  EXPECT_EQ(adsLines(), std::vector<std::string>{"Show Full ads"});
  EXPECT_EQ(h.store.getInt("CountShowAds_Win", 0), 1);
  EXPECT_EQ(h.store.getString("DateCheckAds_Win"), "2021-03-07 09:05:41 PM");
}

struct SpacingCase {
  const char* name;
  // Null leaves the key unwritten, which is a different case from an empty text.
  const char* stored;
  const char* now;
  std::chrono::milliseconds later;
  std::vector<std::string> lines;
  // Null means the key must still be absent afterwards.
  const char* storedAfter;
  friend void PrintTo(const SpacingCase& c, std::ostream* os) { *os << c.name; }
};

class Spacing : public Pacing, public ::testing::WithParamInterface<SpacingCase> {};

TEST_P(Spacing, AttemptsOnlyFiveWallClockSecondsAfterTheLastAttempt) {
  const SpacingCase& c = GetParam();
  // A count of 1 makes this a later level end, so the spacing rule applies instead of the
  // first-time path.
  h.store.setInt("CountShowAds_Win", 1);
  if (c.stored) h.store.setString("DateCheckAds_Win", c.stored);
  freezeAt(c.now, c.later);
  levelEnd();
  EXPECT_EQ(adsLines(), c.lines);
  // Presence is checked apart from the text, so that an absent key and an empty one can't pass for
  // each other.
  EXPECT_EQ(h.store.find("DateCheckAds_Win").has_value(), c.storedAfter != nullptr);
  if (c.storedAfter) {
    EXPECT_EQ(h.store.getString("DateCheckAds_Win"), c.storedAfter);
  }
}

const char* const kAt = "2021-03-07 09:05:41 PM";

// Elapsed time is cut to whole seconds and 5 is the first value that attempts: 4900ms counts as 4,
// 5000ms as 5. An attempt moves the stored time to now; a refusal keeps it, also when the clock
// was set back an hour (-3600). Noon and midnight rows cross the AM/PM change, where 11:59:58 PM
// to 12:00:01 AM is 3 s. Without a readable stored time nothing is logged or written.
INSTANTIATE_TEST_SUITE_P(
    Table, Spacing,
    ::testing::Values(
        SpacingCase{"fourSeconds", kAt, kAt, 4000ms, {"Second show ads: 4"}, kAt},
        SpacingCase{"fractionsDropped", kAt, kAt, 4900ms, {"Second show ads: 4"}, kAt},
        SpacingCase{
            "fiveSeconds", kAt, kAt, 5000ms, {"Show Full ads win", "Second show ads: 5"}, "2021-03-07 09:05:46 PM"},
        SpacingCase{"clockSetBack", kAt, "2021-03-07 08:05:41 PM", 0ms, {"Second show ads: -3600"}, kAt},
        SpacingCase{"acrossNoon",
                    "2021-03-07 11:59:58 AM",
                    "2021-03-07 12:00:03 PM",
                    0ms,
                    {"Show Full ads win", "Second show ads: 5"},
                    "2021-03-07 12:00:03 PM"},
        SpacingCase{"acrossMidnight",
                    "2021-03-07 11:59:58 PM",
                    "2021-03-08 12:00:01 AM",
                    0ms,
                    {"Second show ads: 3"},
                    "2021-03-07 11:59:58 PM"},
        SpacingCase{"noStoredTime", nullptr, kAt, 0ms, {}, nullptr},
        SpacingCase{"emptyStoredTime", "", kAt, 0ms, {}, ""},
        SpacingCase{"unreadableStoredTime", "2021-03-07 21:05:41", kAt, 0ms, {}, "2021-03-07 21:05:41"}));

// The second C comes 10 frames after the first, while the first pacing step is still pending. A
// second pacing step would add a line "Second show ads: 0", since the first attempt stores the
// frozen time.
TEST_F(Pacing, ASecondEndInTheSameRunDoesNotPaceAgain) {
  h.store.setInt("CountShowAds_Win", 1);
  h.store.setString("DateCheckAds_Win", kAt);
  freezeAt(kAt, 10s);
  h.load("Main");
  h.step();
  h.key(platform::Key::C);
  h.step(10);
  h.key(platform::Key::C);  // the run has ended: no second end, no second pacing step
  h.step(60 * 3);
  EXPECT_EQ(adsLines(), (std::vector<std::string>{"Show Full ads win", "Second show ads: 10"}));
}

}  // namespace
}  // namespace game
