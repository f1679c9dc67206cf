/*
 * Converts between text and typed values for the cloud service: status names, remote settings and
 * local times. Remote settings stay text and are parsed on each call; text that cannot be read
 * gives 0 or false rather than an error. The number and bool readers trim surrounding white space
 * first, so " true " counts as true.
 */
#include "platform/cloud/CloudService.h"

#include <algorithm>

#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <ctime>

namespace platform {

namespace {
// Indexed by the enum's value in both directions, so the order must match DependencyStatus.
constexpr std::array<std::string_view, 8> kStatusNames = {
    "Available",           "UnavailableDisabled",   "UnavailableInvalid",
    "UnavailableMissing",  "UnavailablePermission", "UnavailableUpdateRequired",
    "UnavailableUpdating", "UnavailableOther"};

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

// The result is a view into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}
}  // namespace

std::string_view dependencyStatusName(DependencyStatus status) { return kStatusNames[size_t(status)]; }

bool parseDependencyStatus(std::string_view name, DependencyStatus& out) {
  for (size_t i = 0; i < kStatusNames.size(); ++i) {
    if (kStatusNames[i] == name) {
      out = DependencyStatus(i);
      return true;
    }
  }
  return false;
}

int64_t ConfigValue::longValue() const {
  const std::string_view t = trimmed(text);
  int64_t value = 0;
  if (std::from_chars(t.data(), t.data() + t.size(), value).ec == std::errc()) return value;
  // A number written with a fraction or exponent ("30.0", "1e3") still reads as its whole part.
  const double d = doubleValue();
  // NaN and values beyond int64's range cannot be converted, so they read as 0: twenty nines
  // overflow from_chars, become 1e20 here and give 0.
  return d >= -9.2e18 && d <= 9.2e18 ? int64_t(d) : 0;
}

double ConfigValue::doubleValue() const {
  const std::string t(trimmed(text));
  char* end = nullptr;
  const double value = std::strtod(t.c_str(), &end);
  // The whole text must be consumed: "12abc" stops early and gives 0.0.
  return !t.empty() && end == t.c_str() + t.size() ? value : 0.0;
}

bool ConfigValue::booleanValue() const {
  const std::string t = lower(trimmed(text));
  return t == "true" || t == "1" || t == "yes" || t == "on" || t == "y" || t == "t";
}

std::string formatLocalTime(WallTime time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local);
  return text;
}

}  // namespace platform
