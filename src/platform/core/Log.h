#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Debug: an engine's detail; Info: the game's and the engine's plain lines; Warning: what a
// player should know (no sound device, progress not saved); Error: a failure.
enum class LogLevel { Debug, Info, Warning, Error };

// "debug", "info", "warning", "error"; nullopt for another name.
std::optional<LogLevel> logLevelNamed(std::string_view name);
// "" for debug and info lines, "warning: " and "error: " for the others: the form a kept line is
// written in.
const char* logPrefix(LogLevel level);

struct LogLine {
  LogLevel level;
  std::string text;
};

// The lines the log keeps, oldest first; valid until the next line is written.
class LogLines {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = LogLine;
    using difference_type = std::ptrdiff_t;
    using pointer = const LogLine*;
    using reference = const LogLine&;
    iterator() = default;
    iterator(const LogLines* lines, std::size_t i) : lines_(lines), i_(i) {}
    reference operator*() const { return (*lines_)[i_]; }
    pointer operator->() const { return &(*lines_)[i_]; }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++i_;
      return before;
    }
    bool operator==(const iterator& o) const { return i_ == o.i_; }

   private:
    const LogLines* lines_ = nullptr;
    std::size_t i_ = 0;
  };

  LogLines(const std::vector<LogLine>* ring, std::size_t first, std::size_t count)
      : ring_(ring), first_(first), count_(count) {}
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const LogLine& operator[](std::size_t i) const { return (*ring_)[(first_ + i) % ring_->size()]; }
  const LogLine& front() const { return (*this)[0]; }
  const LogLine& back() const { return (*this)[count_ - 1]; }
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, count_}; }

 private:
  const std::vector<LogLine>* ring_;
  std::size_t first_;
  std::size_t count_;
};

// Process-wide log: every line goes to a buffer that tests and the automation interface read;
// those of at least the stderr level (warning unless set) are also written to standard error.
// The buffer keeps the latest kKeptLines lines (a long session stays bounded) in slots made a
// block at a time and kept, so writing a line into a made slot allocates nothing: a frame may
// log. infof formats in place.
class Log {
 public:
  static constexpr std::size_t kKeptLines = 20000;

  static void debug(std::string_view text);
  static void info(std::string_view text);
  static void warning(std::string_view text);
  static void error(std::string_view text);
  // printf-style, formatted on the stack (a line is cut at 511 characters).
  [[gnu::format(printf, 1, 2)]] static void infof(const char* format, ...);
  [[gnu::format(printf, 1, 2)]] static void warningf(const char* format, ...);
  [[gnu::format(printf, 1, 2)]] static void errorf(const char* format, ...);

  // Lines written since the last drain (those still kept).
  static std::vector<LogLine> drain();
  // The kept lines since start (or the last clear); tests assert on them.
  static LogLines lines();
  static bool contains(std::string_view fragment);
  static void clear();
  // Lines of at least this level are also written to standard error (Warning by default).
  static void setStderrLevel(LogLevel least);
  static LogLevel stderrLevel();
  // false: nothing on standard error (true: back to the level set).
  static void setEchoToStderr(bool echo);
  // Every later line is also written to file, at once (a bug report's log); null stops it.
  static void teeTo(std::FILE* file);

 private:
  static void write(LogLevel level, std::string_view text);
};

}  // namespace platform
