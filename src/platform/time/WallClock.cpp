/*
 * Keeps an adjustable wall clock in atomics. A freeze replaces the running clock, which is system
 * time plus an offset, and a hold covers the reading only while no freeze is set.
 */
#include "platform/time/WallClock.h"

#include <atomic>
#include <cstdint>

namespace platform {

namespace {
std::atomic<int64_t> offsetNs{0};
std::atomic<bool> frozen{false};
std::atomic<int64_t> frozenAtNs{0};
std::atomic<bool> held{false};
std::atomic<int64_t> heldAtNs{0};

int64_t systemNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(WallClock::Clock::now().time_since_epoch()).count();
}
}  // namespace

WallClock::TimePoint WallClock::unheld() {
  const int64_t ns = frozen.load() ? frozenAtNs.load() : systemNs() + offsetNs.load();
  return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns)));
}

WallClock::TimePoint WallClock::now() {
  if (held.load() && !frozen.load()) {
    return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(heldAtNs.load())));
  }
  return unheld();
}

void WallClock::hold(TimePoint at) {
  heldAtNs = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  // Set after the value, so a reader that sees the flag also sees the new time.
  held = true;
}

void WallClock::release() { held = false; }

void WallClock::advance(std::chrono::nanoseconds by) {
  // The held reading moves too, so an advance shows at once during a hold: held at 100 ns,
  // advanced by 50, now reads 150.
  heldAtNs += by.count();
  if (frozen.load()) {
    frozenAtNs += by.count();
  } else {
    offsetNs += by.count();
  }
}

void WallClock::freeze(TimePoint at) {
  frozenAtNs = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  frozen = true;
}

// Leaves a hold in place; only release ends it.
void WallClock::reset() {
  frozen = false;
  offsetNs = 0;
}

}  // namespace platform
