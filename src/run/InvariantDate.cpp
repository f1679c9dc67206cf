/*
 * Converts between local calendar fields, their fixed 22-character text and time_t. Text is built
 * in an in-place buffer that formatInvariantDate copies into a string, and parsing checks the
 * shape first, then the digits, then the ranges. Time differences come from a day count on the
 * calendar fields, while toLocalDateTime and toTimeT go through the device's time zone.
 */
#include "run/InvariantDate.h"

#include <algorithm>

#include <cstdio>

#include "platform/time/WallClock.h"

namespace game {

namespace {

// 2024 and 2000 are leap years, 1900 is not.
bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be in 1..12, as it indexes the table directly.
int daysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Reads exactly `width` ASCII digits at pos.
bool readDigits(std::string_view s, size_t pos, size_t width, int& out) {
  if (pos + width > s.size()) return false;
  out = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

InvariantDateText invariantDateText(const LocalDateTime& t) {
  // Hours 0 and 12 both read 12 and differ only in AM or PM; 13 becomes 01 PM.
  const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  InvariantDateText out;
  const int written = std::snprintf(out.text, sizeof out.text, "%04d-%02d-%02d %02d:%02d:%02d %s", t.year, t.month,
                                    t.day, hour12, t.minute, t.second, t.hour < 12 ? "AM" : "PM");
  // snprintf reports the length it wanted even when it cut the text, so the size is capped at the
  // 39 characters that fit before the terminator. A failure gives an empty view.
  out.size = written < 0 ? 0 : std::min(size_t(written), sizeof out.text - 1);
  return out;
}

std::string formatInvariantDate(const LocalDateTime& t) { return std::string(invariantDateText(t).view()); }

std::optional<LocalDateTime> parseInvariantDate(std::string_view s) {
  // yyyy-MM-dd hh:mm:ss tt
  static constexpr std::string_view kShape = "0000-00-00 00:00:00 XX";
  // With the length settled, the fixed positions below can be read without bounds tests.
  if (s.size() != kShape.size()) return std::nullopt;
  for (size_t i : {4u, 7u}) {
    if (s[i] != '-') return std::nullopt;
  }
  if (s[10] != ' ' || s[13] != ':' || s[16] != ':' || s[19] != ' ') return std::nullopt;
  LocalDateTime t;
  int hour12 = 0;
  if (!readDigits(s, 0, 4, t.year) || !readDigits(s, 5, 2, t.month) || !readDigits(s, 8, 2, t.day) ||
      !readDigits(s, 11, 2, hour12) || !readDigits(s, 14, 2, t.minute) || !readDigits(s, 17, 2, t.second)) {
    return std::nullopt;
  }
  const std::string_view designator = s.substr(20, 2);
  const bool pm = designator == "PM";
  if (!pm && designator != "AM") return std::nullopt;
  // The month is tested before daysInMonth uses it as an index, so this order must stay.
  // 2024-02-29 passes and 2023-02-29 does not.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > daysInMonth(t.year, t.month)) return std::nullopt;
  if (hour12 < 1 || hour12 > 12 || t.minute > 59 || t.second > 59) return std::nullopt;
  // 12 AM becomes 0, 12 PM becomes 12 and 07 PM becomes 19.
  t.hour = hour12 % 12 + (pm ? 12 : 0);
  return t;
}

LocalDateTime toLocalDateTime(std::time_t time) {
  std::tm tm{};
  localtime_r(&time, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

LocalDateTime localNow() { return toLocalDateTime(platform::WallClock::Clock::to_time_t(platform::WallClock::now())); }

namespace {
// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int y, int m, int d) {
  // Counts years from March, so the leap day falls at the end and January and February belong to
  // the year before. 1970-01-01 becomes year 1969: era 4, year 369 of the era, day 306 of the
  // year, which adds up to 719468 and gives 0 after the subtraction.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int64_t civilSeconds(const LocalDateTime& t) {
  return daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}
}  // namespace

// Negative when `to` is the earlier one. From 2024-02-28 to 2024-03-01 at the same hour is 172800,
// two days.
double secondsBetween(const LocalDateTime& from, const LocalDateTime& to) {
  return double(civilSeconds(to) - civilSeconds(from));
}

std::time_t toTimeT(const LocalDateTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // -1 has mktime work out whether daylight saving time applies on that date.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace game
