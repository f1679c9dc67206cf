/*
 * Actions gather under a mutex and leave by a swap, so the lock is held only briefly and no action
 * runs under it.
 */
#include "platform/core/MainThreadQueue.h"

namespace platform {

void MainThreadQueue::post(std::function<void()> action) {
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(action));
}

size_t MainThreadQueue::runPending() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) return 0;
    batch.swap(pending_);
  }
  // Run outside the lock: an action may post again.
  for (auto& action : batch) action();
  return batch.size();
}

void MainThreadQueue::moveTo(MainThreadQueue& to) {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(pending_);
  }
  if (batch.empty()) return;
  // The first lock is released by now, so two queues moving into each other cannot deadlock.
  std::lock_guard lock(to.mutex_);
  for (auto& action : batch) to.pending_.push_back(std::move(action));
}

size_t MainThreadQueue::pendingCount() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

}  // namespace platform
