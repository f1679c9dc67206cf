/*
 * Checks saved player values and the text form of dates. The preference tests write through the
 * typed functions and read the raw store back, which pins the key names that existing saves depend
 * on. The date tests send local times to text and back, and list the texts that must be refused.
 */
#include <gtest/gtest.h>

#include "run/InvariantDate.h"
#include "run/PlayerPrefsManager.h"
#include "support/Harness.h"

namespace {

using Corvane::PlayerPrefsManager;
namespace prefs = game::prefs;

TEST(PlayerPrefs, EmptyStoreGivesFirstLaunchDefaults) {
  platform::testing::Harness h;
  EXPECT_EQ(PlayerPrefsManager::GetCoins(h.world), 0);
  EXPECT_EQ(PlayerPrefsManager::GetLevel(h.world), 0);
  EXPECT_EQ(PlayerPrefsManager::GetSoundState(h.world), 0);
  EXPECT_EQ(PlayerPrefsManager::GetItemUnlockedState(h.world, 3), 0);
  // Player 0 and pet 0 count as unlocked although nothing is stored, so the default selection of
  // index 0 is usable; every other index checked starts locked.
  EXPECT_EQ(prefs::GetUnlockedPlayer(h.world, 0), 1);
  EXPECT_EQ(prefs::GetUnlockedPet(h.world, 0), 1);
  EXPECT_EQ(prefs::GetUnlockedPlayer(h.world, 1), 0);
  EXPECT_EQ(prefs::GetUnlockedPet(h.world, 4), 0);
  EXPECT_EQ(prefs::GetIndexPlayer(h.world), 0);
  EXPECT_EQ(prefs::GetIndexPet(h.world), 0);
}

TEST(PlayerPrefs, WritesLandUnderTheirKeyTexts) {
  platform::testing::Harness h;
  PlayerPrefsManager::SaveCoins(h.world, 250);
  PlayerPrefsManager::SaveLevel(h.world, 7);
  PlayerPrefsManager::SetSoundState(h.world, 1);
  PlayerPrefsManager::SetItemUnlockedState(h.world, 12, 1);
  prefs::SetUnlockedPlayer(h.world, 3, 1);
  prefs::SetUnlockedPet(h.world, 2, 1);
  prefs::SetIndexPlayer(h.world, 3);
  prefs::SetIndexPet(h.world, 2);
  const std::pair<const char*, int> expected[] = {{"COINS", 250},        {"LEVEL", 7},           {"SOUNDS", 1},
                                                  {"ITEMUNLOCKED12", 1}, {"UnlockedPlayer3", 1}, {"UnlockedPet2", 1},
                                                  {"IndexPlayer", 3},    {"IndexPet", 2}};
  // The fallback -1 is none of the expected values, so a missing key cannot pass for a stored one.
  for (const auto& [key, value] : expected) EXPECT_EQ(h.store.getInt(key, -1), value) << key;
  // The number follows the key text directly, so item 12 must not make item 1 look stored.
  EXPECT_FALSE(h.store.hasKey("ITEMUNLOCKED1")) << "no separator, no prefix match";
}

TEST(InvariantDate, FormatsTwelveHourClockWithDesignator) {
  // Covers the edges of the twelve-hour clock: 19 becomes 07 PM, midnight is 12 AM, noon is 12 PM,
  // and 11 in the morning stays as it is.
  const std::pair<game::LocalDateTime, const char*> cases[] = {
      {{2024, 3, 5, 19, 9, 2}, "2024-03-05 07:09:02 PM"},
      {{2024, 3, 5, 0, 0, 0}, "2024-03-05 12:00:00 AM"},
      {{2024, 3, 5, 12, 30, 59}, "2024-03-05 12:30:59 PM"},
      {{1999, 12, 31, 11, 59, 59}, "1999-12-31 11:59:59 AM"},
  };
  for (const auto& [time, text] : cases) {
    EXPECT_EQ(game::formatInvariantDate(time), text);
    const auto back = game::parseInvariantDate(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, time) << text;
  }
}

TEST(InvariantDate, RejectsAnythingButTheExactPattern) {
  // Most of these differ from a valid text in one detail: a missing or lowercase designator, hour
  // 00 or 13, a day that does not exist, other separators, a trailing space, a short year, minute
  // 60, or digits that are not ASCII.
  for (const char* text :
       {"", "2024-03-05 19:09:02", "2024-03-05 07:09:02 pm", "2024-03-05 00:09:02 AM", "2024-03-05 13:09:02 PM",
        "2024-02-30 07:09:02 PM", "2023-02-29 07:09:02 PM", "2024/03/05 07:09:02 PM", "2024-03-05 07:09:02 PM ",
        "24-03-05 07:09:02 PM", "2024-03-05 07:60:02 PM", "٢٠٢٤-03-05 07:09:02 PM"}) {
    EXPECT_FALSE(game::parseInvariantDate(text).has_value()) << text;
  }
  EXPECT_TRUE(game::parseInvariantDate("2024-02-29 07:09:02 PM").has_value()) << "leap day";
}

TEST(InvariantDate, LocalTimeRoundTripsThroughTheStoredText) {
  const std::time_t t = 1709665742;  // any instant
  const auto local = game::toLocalDateTime(t);
  const auto parsed = game::parseInvariantDate(game::formatInvariantDate(local));
  ASSERT_TRUE(parsed.has_value());
  // Compares instants and not texts, so the result does not depend on the machine's time zone. The
  // text keeps whole seconds, so nothing is lost on the way.
  EXPECT_EQ(game::toTimeT(*parsed), t);
}

}  // namespace
