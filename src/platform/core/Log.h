#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

// Process-wide log: every line goes to standard error (unless muted) and to a buffer that
// tests and the automation interface read; the buffer keeps the latest 20 000 lines at least.
class Log {
 public:
  static void info(std::string_view text);
  static void error(std::string_view text);

  // Lines written since the last drain.
  static std::vector<LogLine> drain();
  // The kept lines since start (or the last clear); tests assert on it.
  static const std::vector<LogLine>& lines();
  static bool contains(std::string_view fragment);
  static void clear();
  static void setEchoToStderr(bool echo);
  // Every later line is also written to file, at once (a bug report's log); null stops it.
  static void teeTo(std::FILE* file);

 private:
  static void write(LogLevel level, std::string_view text);
};

}  // namespace platform
