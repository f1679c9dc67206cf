/*
 * Hands jobs from the posting thread to the running one through a deque guarded by mutex_. Jobs
 * are called with the mutex released, so a job may post another. stop() raises stopping_ under
 * that mutex, where post() and loop() check it.
 */
#include "platform/core/Worker.h"

namespace platform {

void Worker::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
    if (mode_ == WorkerMode::Thread && !thread_.joinable()) thread_ = std::thread([this] { loop(); });
  }
  ready_.notify_one();
}

size_t Worker::runPending() {
  if (mode_ != WorkerMode::Inline) return 0;
  std::unique_lock lock(mutex_);
  // A deque allocates as it is made: a frame with nothing to run must not make one.
  if (jobs_.empty()) return 0;
  std::deque<std::function<void()>> batch;
  batch.swap(jobs_);
  lock.unlock();
  for (auto& job : batch) job();
  return batch.size();
}

void Worker::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  ready_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Worker::loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      // The predicate also covers spurious wake-ups and jobs posted before the wait began.
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace platform
