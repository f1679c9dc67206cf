/*
 * Checks when and on which thread posted jobs run in the two worker modes, and what stop() does to
 * them. The jobs write to locals of the test through reference captures, and the assertions read
 * those locals after the jobs have had their chance to run. An inline worker moves only when
 * runPending() is called; a thread worker moves by itself.
 */
#include "platform/core/Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(Worker, InlineJobsRunInOrderOnlyWhenPumpedAndOnTheCallersThread) {
  Worker worker(WorkerMode::Inline);
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  for (int i = 0; i < 3; ++i) {
    worker.post([&, i] {
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
      if (i == 0) worker.post([&] { order.push_back(10); });
    });
  }
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(worker.runPending(), 3u);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2})) << "a job posted by a job waits for the next call";
  EXPECT_EQ(threads, std::vector<std::thread::id>(3, std::this_thread::get_id()));
  EXPECT_EQ(worker.runPending(), 1u);
  EXPECT_EQ(order.back(), 10);
  EXPECT_EQ(worker.runPending(), 0u);
}

TEST(Worker, ThreadJobsRunInOrderOffTheCallersThreadAndNeedNoPump) {
  Worker worker(WorkerMode::Thread);
  std::atomic<int> done{0};
  std::vector<int> order;  // written by the worker only, read after done
  std::thread::id ran;
  for (int i = 0; i < 50; ++i) {
    worker.post([&, i] {
      order.push_back(i);
      ran = std::this_thread::get_id();
      // Counted last, so once done reads 50 the writes to order and ran are complete and visible
      // to the reading thread.
      ++done;
    });
  }
  EXPECT_EQ(worker.runPending(), 0u);
  for (auto end = std::chrono::steady_clock::now() + 5s; done < 50 && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(done, 50);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[size_t(i)], i);
  EXPECT_NE(ran, std::this_thread::get_id());
}

TEST(Worker, StopDropsWhatHasNotStartedAndRefusesLaterJobs) {
  for (WorkerMode mode : {WorkerMode::Inline, WorkerMode::Thread}) {
    Worker worker(mode);
    std::atomic<int> ran{0};
    std::atomic<bool> release{false};
    // A thread worker is held in its first job while the rest queue up behind it.
    worker.post([&] {
      while (mode == WorkerMode::Thread && !release) std::this_thread::sleep_for(1ms);
      ++ran;
    });
    for (int i = 0; i < 5; ++i) worker.post([&] { ran += 100; });
    // Runs on its own thread so that, if stop() waits for the held job, this thread can still set
    // release and let it finish.
    std::thread stopper([&] { worker.stop(); });
    std::this_thread::sleep_for(20ms);
    release = true;
    stopper.join();
    worker.post([&] { ran += 1000; });
    worker.runPending();
    // At most the first job may have run, adding 1. One dropped job that ran would add 100, the
    // late one 1000.
    EXPECT_LE(ran, 1) << (mode == WorkerMode::Thread ? "thread" : "inline");
  }
}

}  // namespace
}  // namespace platform
