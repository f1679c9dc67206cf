#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// Where a service's slow work runs: on a thread of its own, or on the main thread when the
// service is pumped (the browser build, which has no threads).
enum class WorkerMode { Thread, Inline };

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr WorkerMode kDefaultWorkerMode = WorkerMode::Inline;
#else
inline constexpr WorkerMode kDefaultWorkerMode = WorkerMode::Thread;
#endif

// Runs jobs one at a time, in the order posted. With WorkerMode::Thread they run on a thread
// started with the first job; with WorkerMode::Inline they run when runPending() is called.
class Worker {
 public:
  explicit Worker(WorkerMode mode = kDefaultWorkerMode) : mode_(mode) {}
  ~Worker() { stop(); }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void post(std::function<void()> job);
  // Inline: runs the jobs posted before the call (those they post wait for the next call); returns
  // how many ran. Thread: nothing (0).
  size_t runPending();
  // Drops the jobs not yet started and waits for the one running; later posts are dropped.
  void stop();
  WorkerMode mode() const { return mode_; }

 private:
  void loop();

  const WorkerMode mode_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform
