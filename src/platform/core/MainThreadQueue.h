#pragma once
#include <deque>
#include <functional>
#include <mutex>

namespace platform {

// Work handed from any thread to the main thread; drained once per frame.
class MainThreadQueue {
 public:
  void post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(fn));
  }
  // Runs what was posted, in order; work posted while draining runs in the same drain.
  // Main thread only.
  size_t drain() {
    size_t ran = 0;
    for (;;) {
      std::function<void()> fn;
      {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return ran;
        fn = std::move(items_.front());
        items_.pop_front();
      }
      fn();
      ++ran;
    }
  }
  size_t size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> items_;
};

}  // namespace platform
