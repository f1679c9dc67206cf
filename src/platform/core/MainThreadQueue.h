#pragma once
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

// Hands work from any thread to the main thread. post may be called from any thread; runPending
// runs, on the main thread, every action posted before it was called, in posting order.
// Actions posted while it runs wait for the next call.
class MainThreadQueue {
 public:
  void post(std::function<void()> action);
  // Returns how many actions ran.
  size_t runPending();
  size_t pendingCount() const;
  // Hands every action posted so far to `to`, after what it holds, in posting order.
  void moveTo(MainThreadQueue& to);

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace platform
