#include "platform/core/Log.h"

#include <algorithm>

#include <cstdarg>
#include <cstdio>

namespace platform {
namespace {

// Long enough for nearly every line; a longer one grows its slot once.
constexpr std::size_t kLineRoom = 64;
constexpr std::size_t kFormatRoom = 512;
// Slots are made this many at a time: a short run never pays for the whole ring.
constexpr std::size_t kSlotBlock = 256;

struct LogState {
  std::vector<LogLine> ring;  // grows by kSlotBlock slots up to kKeptLines
  std::size_t first = 0;      // the oldest kept line's slot
  std::size_t count = 0;
  std::uint64_t written = 0;  // since the last clear
  std::uint64_t drained = 0;
  bool echo = true;
  LogLevel stderrLevel = LogLevel::Warning;
  std::FILE* tee = nullptr;
};

// Never destroyed: objects torn down at exit may still log, and freeing the kept lines one by
// one cost a start-and-quit run more than writing them.
LogState& state() {
  static LogState& s = *new LogState;
  return s;
}

void writeFormatted(LogLevel level, const char* format, std::va_list args) {
  char line[kFormatRoom];
  const int n = std::vsnprintf(line, sizeof line, format, args);
  if (n < 0) return;
  const std::string_view text(line, std::min<std::size_t>(std::size_t(n), sizeof line - 1));
  switch (level) {
    case LogLevel::Debug: Log::debug(text); break;
    case LogLevel::Info: Log::info(text); break;
    case LogLevel::Warning: Log::warning(text); break;
    case LogLevel::Error: Log::error(text); break;
  }
}

}  // namespace

std::optional<LogLevel> logLevelNamed(std::string_view name) {
  if (name == "debug") return LogLevel::Debug;
  if (name == "info") return LogLevel::Info;
  if (name == "warning") return LogLevel::Warning;
  if (name == "error") return LogLevel::Error;
  return std::nullopt;
}

const char* logPrefix(LogLevel level) {
  return level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
}

void Log::debug(std::string_view text) { write(LogLevel::Debug, text); }
void Log::info(std::string_view text) { write(LogLevel::Info, text); }
void Log::warning(std::string_view text) { write(LogLevel::Warning, text); }
void Log::error(std::string_view text) { write(LogLevel::Error, text); }

void Log::infof(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  writeFormatted(LogLevel::Info, format, args);
  va_end(args);
}

void Log::warningf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  writeFormatted(LogLevel::Warning, format, args);
  va_end(args);
}

void Log::errorf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  writeFormatted(LogLevel::Error, format, args);
  va_end(args);
}

void Log::write(LogLevel level, std::string_view text) {
  auto& s = state();
  if (s.echo && level >= s.stderrLevel) {
    // A warning is meant for the player: on the console it reads as the line itself.
    const char* prefix = level == LogLevel::Warning ? "" : logPrefix(level);
    std::fprintf(stderr, "%s%.*s\n", prefix, int(text.size()), text.data());
  }
  if (s.tee) {
    std::fprintf(s.tee, "%s%.*s\n", logPrefix(level), int(text.size()), text.data());
    std::fflush(s.tee);
  }
  std::size_t slot = (s.first + s.count) % kKeptLines;
  if (slot >= s.ring.size()) {
    const std::size_t from = s.ring.size();
    s.ring.resize(std::min(kKeptLines, from + kSlotBlock));
    for (std::size_t i = from; i < s.ring.size(); ++i) s.ring[i].text.reserve(kLineRoom);
  }
  if (s.count == kKeptLines) {
    s.first = (s.first + 1) % kKeptLines;
  } else {
    ++s.count;
  }
  s.ring[slot].level = level;
  s.ring[slot].text.assign(text);
  ++s.written;
}

std::vector<LogLine> Log::drain() {
  auto& s = state();
  const std::uint64_t kept = s.written - s.count;
  const std::size_t from = std::size_t(std::max(s.drained, kept) - kept);
  std::vector<LogLine> out;
  const LogLines all = lines();
  for (std::size_t i = from; i < all.size(); ++i) out.push_back(all[i]);
  s.drained = s.written;
  return out;
}

LogLines Log::lines() {
  const auto& s = state();
  return LogLines(&s.ring, s.first, s.count);
}

bool Log::contains(std::string_view fragment) {
  for (const auto& line : lines()) {
    if (line.text.find(fragment) != std::string::npos) return true;
  }
  return false;
}

void Log::clear() {
  auto& s = state();
  s.first = 0;
  s.count = 0;
  s.written = 0;
  s.drained = 0;
}

void Log::setEchoToStderr(bool echo) { state().echo = echo; }
void Log::setStderrLevel(LogLevel least) { state().stderrLevel = least; }
LogLevel Log::stderrLevel() { return state().stderrLevel; }

void Log::teeTo(std::FILE* file) { state().tee = file; }

}  // namespace platform
