/*
 * Runs coroutines and delayed calls from one entry list on the game clock, and recycles coroutine
 * frames through free lists. An awaiter writes its wake time and frame into the promise; run later
 * compares them with the clock and resumes what is due. Cancelling or finishing only marks an
 * entry, and compact destroys and erases marked entries once nothing is running. That keeps
 * indexes steady while game code starts or cancels work from inside a routine.
 */
#include "platform/time/Routine.h"

#include <algorithm>

namespace platform {
namespace {

constexpr std::size_t kFrameGrain = 64;
constexpr std::size_t kPooledSizes = 8;  // frames up to 512 bytes
// Frames made ahead per size, for the routines busy frames start at once: a big squad's deaths
// each wait a moment before the runner hides, so small frames are wanted by the hundred.
constexpr int kFramesAhead = 32;
constexpr int kSmallFramesAhead = 512;
constexpr std::size_t kSmallSizes = 2;  // frames up to 128 bytes

struct FreeFrame {
  FreeFrame* next;
};

FreeFrame* gFreeFrames[kPooledSizes] = {};
bool gFramesMade = false;

// Rounds up to units of 64 bytes: 1 to 64 give class 1, 65 gives 2, 512 gives 8, and 513 gives 9,
// which is past the pool.
std::size_t sizeClass(std::size_t size) { return (size + kFrameGrain - 1) / kFrameGrain; }

// Reuses the dead frame's first bytes as the list link. The class must be 1 to kPooledSizes, as it
// indexes the lists after subtracting one.
void release(void* frame, std::size_t sizeClass) {
  auto* free = static_cast<FreeFrame*>(frame);
  free->next = gFreeFrames[sizeClass - 1];
  gFreeFrames[sizeClass - 1] = free;
}

void makeFramesAhead() {
  // The lists are shared by all schedulers, so only the first one constructed fills them.
  if (gFramesMade) return;
  gFramesMade = true;
  for (std::size_t c = 1; c <= kPooledSizes; ++c) {
    const int ahead = c <= kSmallSizes ? kSmallFramesAhead : kFramesAhead;
    for (int i = 0; i < ahead; ++i) release(::operator new(c* kFrameGrain), c);
  }
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  const std::size_t c = sizeClass(size);
  if (c == 0 || c > kPooledSizes) return ::operator new(size);
  if (FreeFrame* frame = gFreeFrames[c - 1]) {
    gFreeFrames[c - 1] = frame->next;
    return frame;
  }
  // Allocates the whole class size, not the requested one, because release may later hand this
  // block to any frame of the class.
  return ::operator new(c* kFrameGrain);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  const std::size_t c = sizeClass(size);
  if (c == 0 || c > kPooledSizes) {
    ::operator delete(frame);
    return;
  }
  release(frame, c);
}

void WaitSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
  auto& p = h.promise();
  p.wakeTime = p.scheduler->now() + double(seconds);
  // Even a zero wait gives up the current frame: started in frame 600 at time 10.0, a 2 second
  // wait needs frame 601 and time 12.0.
  p.wakeFrame = p.scheduler->frame() + 1;
}

void NextFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
  auto& p = h.promise();
  // Time zero leaves the frame number as the only condition in due.
  p.wakeTime = 0.0;
  p.wakeFrame = p.scheduler->frame() + 1;
}

RoutineScheduler::RoutineScheduler() {
  makeFramesAhead();
  entries_.reserve(256);
}

RoutineScheduler::~RoutineScheduler() { clear(); }

uint64_t RoutineScheduler::start(Component* owner, Routine routine) {
  // Takes the frame away from the routine, whose destructor would otherwise destroy it on return.
  // From here compact destroys it.
  auto handle = std::exchange(routine.handle, {});
  if (!handle) return 0;
  handle.promise().scheduler = this;
  const uint64_t id = nextId_++;
  entries_.push_back({id, owner, handle, {}, 0.0, false});
  // Runs to its first wait now, as a routine started from game code expects.
  const size_t index = entries_.size() - 1;
  // The routine may start others and reallocate entries_, so the entry is found again by index
  // afterwards. A nonzero running_ holds compact back, which keeps that index valid.
  ++running_;
  handle.resume();
  --running_;
  Entry& e = entries_[index];
  if (e.handle.done() || e.cancelled) finish(e);
  if (running_ == 0) compact();
  return id;
}

uint64_t RoutineScheduler::schedule(Component* owner, double delay, std::function<void()> fn) {
  const uint64_t id = nextId_++;
  entries_.push_back({id, owner, {}, std::move(fn), now_ + delay, false});
  return id;
}

void RoutineScheduler::cancel(uint64_t id) {
  for (auto& e : entries_) {
    if (e.id == id && !e.cancelled) {
      // Only marked here: a routine may cancel itself, and its frame must not be destroyed while
      // it executes.
      e.cancelled = true;
      dirty_ = true;
    }
  }
  if (running_ == 0) compact();
}

void RoutineScheduler::cancelOwnedBy(const Component* owner, bool routines, bool calls) {
  for (auto& e : entries_) {
    if (e.owner != owner || e.cancelled) continue;
    if ((e.handle && routines) || (!e.handle && calls)) {
      e.cancelled = true;
      dirty_ = true;
    }
  }
  if (running_ == 0) compact();
}

size_t RoutineScheduler::activeRoutines() const {
  return size_t(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.handle && !e.cancelled; }));
}

size_t RoutineScheduler::pendingCalls() const {
  return size_t(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.handle && !e.cancelled; }));
}

void RoutineScheduler::clear() {
  for (auto& e : entries_) e.cancelled = true;
  dirty_ = true;
  if (running_ == 0) compact();
}

// Summed frame times drift by rounding; a wait is not pushed a whole frame late by that.
constexpr double kTimeSlack = 1e-6;

bool RoutineScheduler::due(const Entry& e) const {
  // A delayed call has no frame condition, so it depends on time alone.
  if (!e.handle) return e.callTime <= now_ + kTimeSlack;
  const auto& p = e.handle.promise();
  return frame_ >= p.wakeFrame && now_ + kTimeSlack >= p.wakeTime;
}

void RoutineScheduler::finish(Entry& e) {
  e.cancelled = true;
  dirty_ = true;
}

void RoutineScheduler::advance(double now, uint64_t frame) {
  now_ = now;
  frame_ = frame;
}

void RoutineScheduler::run(double now, uint64_t frame) {
  now_ = now;
  frame_ = frame;
  ++running_;
  // Entries added while running wait for the next frame.
  const size_t count = entries_.size();
  for (size_t i = 0; i < count; ++i) {
    // Checked at each turn, since an earlier entry in this pass may have cancelled this one.
    if (entries_[i].cancelled || !due(entries_[i])) continue;
    if (entries_[i].handle) {
      auto handle = entries_[i].handle;
      handle.resume();
      if (handle.done()) finish(entries_[i]);
    } else {
      // Moved out first because the call may add entries and reallocate the vector that held it.
      auto fn = std::move(entries_[i].call);
      finish(entries_[i]);
      fn();
    }
  }
  --running_;
  compact();
}

void RoutineScheduler::compact() {
  if (!dirty_) return;
  for (auto& e : entries_) {
    if (e.cancelled && e.handle) {
      // A coroutine handle does not own its frame, so erasing the entry without this would leak
      // it.
      e.handle.destroy();
      e.handle = {};
    }
  }
  std::erase_if(entries_, [](const Entry& e) { return e.cancelled; });
  dirty_ = false;
}

}  // namespace platform
