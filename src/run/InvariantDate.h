#pragma once
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace game {

// A local calendar time; hour on the 24-hour clock.
struct LocalDateTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
  bool operator==(const LocalDateTime&) const = default;
};

// The stored date text "yyyy-MM-dd hh:mm:ss tt" in the invariant culture: 12-hour clock
// 01..12 and the designator AM or PM, Latin digits, whatever the device language.
std::string formatInvariantDate(const LocalDateTime& t);
// The same text kept in place, for writes that must not allocate.
struct InvariantDateText {
  char text[40];
  size_t size = 0;
  std::string_view view() const { return {text, size}; }
};
InvariantDateText invariantDateText(const LocalDateTime& t);
// Parses exactly that pattern; anything else (or an impossible date) gives nullopt.
std::optional<LocalDateTime> parseInvariantDate(std::string_view text);

// Now on the injectable wall clock, in the device's time zone.
LocalDateTime localNow();
// Calendar seconds from `from` to `to`, as the clock faces read (no time-zone shifts).
double secondsBetween(const LocalDateTime& from, const LocalDateTime& to);
LocalDateTime toLocalDateTime(std::time_t t);
// Seconds since the epoch of a local time (the device's time zone).
std::time_t toTimeT(const LocalDateTime& t);

}  // namespace game
