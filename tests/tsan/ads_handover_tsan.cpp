// Built with ThreadSanitizer: the ad network's reports cross from its worker thread to the main
// thread through the queue. Plain (unlocked) main-thread state is touched by every delivered
// action, so a report that ran off the main thread, or a queue that raced, shows up as a race.
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/LocalAdService.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/Log.h"

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "FAILED: %s\n", what.c_str());
  ++failures;
}

// Many producers, one consumer draining while they post: every action runs once, on the main
// thread, and each producer's actions keep their order.
void queueFromManyThreads() {
  platform::MainThreadQueue queue;
  constexpr int kThreads = 4, kEach = 5000;
  std::vector<int> lastSeen(kThreads, -1);  // main thread only
  int ran = 0;
  bool inOrder = true;
  const auto mainId = std::this_thread::get_id();
  bool onMain = true;
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        queue.post([&, t, i] {
          inOrder = inOrder && lastSeen[size_t(t)] == i - 1;
          lastSeen[size_t(t)] = i;
          onMain = onMain && std::this_thread::get_id() == mainId;
          ++ran;
        });
      }
    });
  }
  while (ran < kThreads * kEach) queue.runPending();
  for (auto& p : producers) p.join();
  queue.runPending();
  check(ran == kThreads * kEach, "every posted action ran once");
  check(inOrder, "each thread's actions ran in the order posted");
  check(onMain, "actions ran on the main thread");
}

// The service's whole cycle: start-up completion on the worker, handed over by the caller as
// the game does; load, show and reward reports delivered on the main thread in order.
void serviceCycle() {
  platform::AdConfig config;
  config.loadLatency = 0.1f;
  config.rewardedSeconds = 0.5f;
  config.autoClose = true;
  platform::LocalAdService service(config);
  double now = 0.0;
  service.setClock([&] { return now; });
  std::vector<std::string> events;  // main thread only
  std::shared_ptr<platform::RewardedAd> video;
  const auto mainId = std::this_thread::get_id();
  bool initOnWorker = false;
  service.initialize([&](const platform::InitializationStatus&) {
    initOnWorker = std::this_thread::get_id() != mainId;
    service.mainThread().post([&] {
      events.push_back("init");
      video = service.createRewardedAd(service.adUnitId(platform::AdFormat::Rewarded));
      video->OnAdLoaded.add(&events, [&] {
        events.push_back("loaded");
        video->show();
      });
      video->OnAdOpening.add(&events, [&] { events.push_back("opening"); });
      video->OnUserEarnedReward.add(&events, [&](const platform::Reward&) { events.push_back("reward"); });
      // Dropping the last reference inside its own event, as a reload after a close does.
      video->OnAdClosed.add(&events, [&] {
        events.push_back("closed");
        video.reset();
      });
      video->loadAd(platform::AdRequest{});
    });
  });
  for (int frame = 0; frame < 120; ++frame) {
    now += 1.0 / 60.0;
    service.update(now);
  }
  const std::vector<std::string> expected = {"init", "loaded", "opening", "reward", "closed"};
  check(initOnWorker, "the start-up completion ran on the network's thread");
  check(events == expected, "reports arrive in the order the network made them");
}

}  // namespace

int main() {
  platform::Log::setEchoToStderr(false);
  queueFromManyThreads();
  serviceCycle();
  if (failures == 0) std::printf("ads hand-over: ok\n");
  return failures == 0 ? 0 : 1;
}
