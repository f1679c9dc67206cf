/*
 * Kills the process at a named point on a chosen pass, as set by an environment variable. With
 * "save:3", the third crashPoint("save") ends it; other names pass through uncounted.
 */
#include "platform/core/CrashPoint.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <signal.h>
#include <string>
#include <unistd.h>

namespace platform {

namespace {
struct Armed {
  std::string name;
  long long at = 0;
  long long reached = 0;
};

// Read once; a malformed value arms nothing.
std::optional<Armed> parse(const char* setting) {
  if (!setting) return std::nullopt;
  const std::string_view text(setting);
  // The last colon splits the text, so a name may itself contain colons.
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  long long at = 0;
  const auto [end, error] = std::from_chars(text.data() + colon + 1, text.data() + text.size(), at);
  if (error != std::errc() || end != text.data() + text.size() || at < 1) return std::nullopt;
  return Armed{std::string(text.substr(0, colon)), at, 0};
}

Armed* armed() {
  static std::optional<Armed> point = parse(std::getenv("CROWDRUN_CRASH_AT"));
  return point ? &*point : nullptr;
}
}  // namespace

void crashPoint(std::string_view name) {
  Armed* point = armed();
  if (!point || name != point->name) return;
  // SIGKILL cannot be caught, so no destructor, exit handler or buffer flush runs.
  if (++point->reached == point->at) kill(getpid(), SIGKILL);
}

}  // namespace platform
