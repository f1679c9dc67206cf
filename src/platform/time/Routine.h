#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace platform {

class Component;
class RoutineScheduler;

// A routine written as a coroutine: `co_await WaitSeconds{2}` or `co_await NextFrame{}`.
// It is started through Component::startRoutine and runs at once up to its first wait.
struct Routine {
  struct promise_type {
    RoutineScheduler* scheduler = nullptr;
    double wakeTime = 0.0;
    uint64_t wakeFrame = 0;

    // Frames come from free lists by size (routines run on the main thread), so starting a
    // routine after the first few of its size allocates nothing.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };

  explicit Routine(std::coroutine_handle<promise_type> h) : handle(h) {}
  Routine(Routine&& o) noexcept : handle(std::exchange(o.handle, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle) handle.destroy();
      handle = std::exchange(o.handle, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle) handle.destroy();
  }

  std::coroutine_handle<promise_type> handle;
};

// Waits this many seconds of game time.
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
  void await_resume() const noexcept {}
};

// Resumes on the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
  void await_resume() const noexcept {}
};

// Runs routines and delayed calls at their fixed point of the frame.
class RoutineScheduler {
 public:
  RoutineScheduler();
  ~RoutineScheduler();
  double now() const { return now_; }
  uint64_t frame() const { return frame_; }

  uint64_t start(Component* owner, Routine routine);
  uint64_t schedule(Component* owner, double delay, std::function<void()> fn);
  void cancel(uint64_t id);
  void cancelOwnedBy(const Component* owner, bool routines, bool calls);
  size_t activeRoutines() const;
  size_t pendingCalls() const;
  void clear();

  // Moves the clock to the frame about to run, before any hook of it: waits and calls started
  // during the frame count from this frame's time, not the previous one's.
  void advance(double now, uint64_t frame);
  // Advances to the given time/frame and resumes what is due.
  void run(double now, uint64_t frame);

 private:
  struct Entry {
    uint64_t id;
    Component* owner;
    std::coroutine_handle<Routine::promise_type> handle;  // null for a delayed call
    std::function<void()> call;
    double callTime = 0.0;
    bool cancelled = false;
  };
  bool due(const Entry& e) const;
  void finish(Entry& e);
  void compact();

  std::vector<Entry> entries_;
  uint64_t nextId_ = 1;
  double now_ = 0.0;
  uint64_t frame_ = 0;
  int running_ = 0;
  bool dirty_ = false;
};

}  // namespace platform
