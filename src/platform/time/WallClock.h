#pragma once
#include <chrono>

namespace platform {

// The wall clock of rules that must hold across launches (ad spacing, reminders). Tests and
// automation move it; the game only reads it. Safe to read from service worker threads.
class WallClock {
 public:
  using Clock = std::chrono::system_clock;
  using TimePoint = Clock::time_point;

  static TimePoint now();
  // Moves the clock by `by` (negative goes back); it keeps running from there.
  static void advance(std::chrono::nanoseconds by);
  // Pins the clock at `at` until the next set, advance or reset.
  static void freeze(TimePoint at);
  // Back to the system clock.
  static void reset();
  // Holds the reading at `at` (below a freeze) until the next hold or release: a recorded run
  // reads one time per frame, the one its replay holds again.
  static void hold(TimePoint at);
  static void release();
  // The reading a hold hides (the running or frozen clock).
  static TimePoint unheld();
};

}  // namespace platform
