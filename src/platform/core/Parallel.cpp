#include "platform/core/Parallel.h"

#include <algorithm>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {
namespace {
struct Job {
  const std::function<void(size_t, size_t)>* work = nullptr;
  size_t count = 0, part = 1, parts = 0;
  std::atomic<size_t> next{0}, done{0};
};

class Pool {
 public:
  static Pool& shared() {
    static Pool pool;
    return pool;
  }

  void run(size_t count, size_t part, const std::function<void(size_t, size_t)>& work) {
    const std::lock_guard one(running_);  // one job at a time
    auto job = std::make_shared<Job>();
    job->work = &work;
    job->count = count;
    job->part = part;
    job->parts = (count + part - 1) / part;
    if (job->parts > 1 && !workers_.empty()) {
      const std::lock_guard lock(mutex_);
      job_ = job;
      ++generation_;
      wake_.notify_all();
    }
    take(*job);
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return job->done.load() == job->parts; });
    job_.reset();
  }

  ~Pool() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
      wake_.notify_all();
    }
    for (auto& t : workers_) t.join();
  }

 private:
  Pool() {
#ifndef __EMSCRIPTEN__
    // More workers than cores would only queue.
    const size_t cores = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 16);
    for (size_t i = 1; i < cores; ++i) {
      try {
        workers_.emplace_back([this] { serve(); });
      } catch (const std::system_error&) {
        break;  // fewer helpers; the calling thread does the rest
      }
    }
#endif
  }

  // Parts are claimed one at a time; a worker that wakes after the last was claimed finds none
  // and never touches the job's work, which may be gone by then.
  void take(Job& job) {
    for (size_t i; (i = job.next.fetch_add(1)) < job.parts;) {
      const size_t begin = i * job.part;
      (*job.work)(begin, std::min(job.count, begin + job.part));
      if (job.done.fetch_add(1) + 1 == job.parts) {
        const std::lock_guard lock(mutex_);
        finished_.notify_all();
      }
    }
  }

  void serve() {
    uint64_t seen = 0;
    for (;;) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        job = job_;
      }
      if (job) take(*job);
    }
  }

  std::mutex running_, mutex_;
  std::condition_variable wake_, finished_;
  std::shared_ptr<Job> job_;
  uint64_t generation_ = 0;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};
}  // namespace

void parallelFor(size_t count, size_t part, const std::function<void(size_t begin, size_t end)>& work) {
  if (count == 0) return;
  part = std::max<size_t>(part, 1);
  if (count <= part) return work(0, count);
  Pool::shared().run(count, part, work);
}

}  // namespace platform
