#include "platform/core/Log.h"

#include <cstdio>

namespace platform {
namespace {
// A long session keeps the latest lines only; older ones are dropped a block at a time.
constexpr size_t kKeptLines = 20000;
constexpr size_t kDroppedAtOnce = 5000;

struct LogState {
  std::vector<LogLine> all;
  size_t drained = 0;
  bool echo = true;
  std::FILE* tee = nullptr;
};
LogState& state() {
  static LogState s;
  return s;
}
}  // namespace

void Log::info(std::string_view text) { write(LogLevel::Info, text); }
void Log::error(std::string_view text) { write(LogLevel::Error, text); }

void Log::write(LogLevel level, std::string_view text) {
  auto& s = state();
  if (s.echo) {
    std::fprintf(stderr, "%s%.*s\n", level == LogLevel::Error ? "error: " : "", int(text.size()), text.data());
  }
  if (s.tee) {
    std::fprintf(s.tee, "%s%.*s\n", level == LogLevel::Error ? "error: " : "", int(text.size()), text.data());
    std::fflush(s.tee);
  }
  s.all.push_back({level, std::string(text)});
  if (s.all.size() > kKeptLines + kDroppedAtOnce) {
    s.all.erase(s.all.begin(), s.all.begin() + long(kDroppedAtOnce));
    s.drained = s.drained > kDroppedAtOnce ? s.drained - kDroppedAtOnce : 0;
  }
}

std::vector<LogLine> Log::drain() {
  auto& s = state();
  std::vector<LogLine> out(s.all.begin() + long(s.drained), s.all.end());
  s.drained = s.all.size();
  return out;
}

const std::vector<LogLine>& Log::lines() { return state().all; }

bool Log::contains(std::string_view fragment) {
  for (const auto& line : state().all) {
    if (line.text.find(fragment) != std::string::npos) return true;
  }
  return false;
}

void Log::clear() {
  state().all.clear();
  state().drained = 0;
}

void Log::setEchoToStderr(bool echo) { state().echo = echo; }

void Log::teeTo(std::FILE* file) { state().tee = file; }

}  // namespace platform
