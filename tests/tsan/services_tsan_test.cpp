// Built with ThreadSanitizer: the device services' worker threads hand their results to the main
// thread through its queue and touch nothing else of it.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "platform/cloud/CloudClient.h"
#include "platform/core/Log.h"
#include "platform/notify/NotificationService.h"
#include "platform/store/MemoryStore.h"
#include "platform/time/WallClock.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// Answers after a short random pause, like a network, from the worker thread.
class JitteryTransport final : public CloudTransport {
 public:
  ConfigFetchResult fetchConfig(const std::string&) override {
    pause();
    ConfigFetchResult r;
    r.kind = ConfigFetchResult::Kind::Values;
    // The value is the running fetch count, so each answer differs from the one before and is at
    // least 1.
    r.values = {{"TimeShowAdsGameOver", std::to_string(++fetches)}};
    r.etag = "";
    return r;
  }
  TransportResult postEvents(const std::string&, const std::vector<OutgoingEvent>& events) override {
    pause();
    // Every other batch fails, so retries cross with new events.
    if (++posts % 2 == 0) return {false, "flaky"};
    // Counts only events in batches that were accepted; a failed batch returns above without
    // adding to it.
    sent += int(events.size());
    return {true, ""};
  }
  TransportResult registerToken(const std::string&) override {
    pause();
    return {true, ""};
  }
  MessagesResult fetchMessages(const std::string&, int64_t after) override {
    pause();
    MessagesResult r;
    r.ok = true;
    // One message per poll, numbered just after the caller's position: after 0 gives sender1,
    // after 4 gives sender5, and from 5 on there is nothing more.
    if (after < 5) r.messages.push_back({after + 1, {"sender" + std::to_string(after + 1), {}}});
    return r;
  }
  std::string describe() const override { return "jittery"; }

  // Atomic because the test reads sent on the main thread while the transport is called from the
  // worker.
  std::atomic<int> fetches{0};
  std::atomic<int> posts{0};
  std::atomic<int> sent{0};

 private:
  void pause() {
    std::uniform_int_distribution<int> us(0, 400);
    std::this_thread::sleep_for(std::chrono::microseconds(us(random_)));
  }
  // Has no lock, so calls into this transport must not overlap. The fixed seed repeats the same
  // series of pauses.
  std::mt19937 random_{7};
};

TEST(ServicesThreads, CloudResultsReachTheMainThreadOnlyThroughItsQueue) {
  Log::setEchoToStderr(false);
  MemoryStore store;
  CloudSettings settings;
  // Zero waits keep retries and polls coming close together, which gives the threads more chances
  // to meet.
  settings.retrySeconds = 0.0;
  settings.maxRetrySeconds = 0.0;
  settings.messagePollSeconds = 0.0;
  settings.eventBatch = 7;
  auto transport = std::make_unique<JitteryTransport>();
  // Taken before the move: the client owns the transport from then on, and t is valid only while
  // the client lives.
  JitteryTransport* t = transport.get();
  CloudClient client(std::move(transport), store, settings);
  const std::thread::id mainThread = std::this_thread::get_id();

  int tokens = 0;
  std::vector<std::string> messages;
  client.tokenReceived.add(&tokens, [&](const void*, const TokenReceivedArgs&) {
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
    ++tokens;
  });
  client.messageReceived.add(&messages, [&](const void*, const MessageReceivedArgs& m) {
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
    messages.push_back(m.message.from);
  });
  client.startMessaging();

  int fetched = 0;
  for (int i = 0; i < 200; ++i) {
    client.logEvent("e" + std::to_string(i));
    // True for 0, 20, up to 180, which makes the ten fetches expected below.
    if (i % 20 == 0) {
      client.fetchAsync(0s).continueWithOnMainThread([&](const CloudTask<NoResult>& task) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        EXPECT_TRUE(task.isCompletedSuccessfully());
        ++fetched;
      });
    }
    client.pump();
    // Pausing only on every third round varies how the pumping overlaps with the worker.
    if (i % 3 == 0) std::this_thread::sleep_for(100us);
  }
  // The deadline turns a lost result into failed checks below instead of an endless loop.
  const auto end = std::chrono::steady_clock::now() + 20s;
  while ((client.queuedEvents() > 0 || fetched < 10 || messages.size() < 5) && std::chrono::steady_clock::now() < end) {
    client.pump();
    std::this_thread::sleep_for(200us);
  }
  EXPECT_EQ(client.queuedEvents(), 0u);
  // Half of the posts fail, so exactly 200 accepted events means that the retries neither lost nor
  // repeated any.
  EXPECT_EQ(t->sent.load(), 200);
  EXPECT_EQ(fetched, 10);
  EXPECT_EQ(tokens, 1);
  // The exact list also checks order and that no message was delivered twice by later polls.
  EXPECT_EQ(messages, (std::vector<std::string>{"sender1", "sender2", "sender3", "sender4", "sender5"}));
  client.activateAsync();
  // The transport counts fetches from 1, so a value above 0 shows that a fetched one is in use.
  EXPECT_GT(client.getValue("TimeShowAdsGameOver").longValue(), 0);
}

TEST(ServicesThreads, ADesktopSinkRunsOffTheMainThreadAndItsAnswerComesBack) {
  Log::setEchoToStderr(false);
  MemoryStore store;
  std::atomic<int> shown{0};
  const std::thread::id mainThread = std::this_thread::get_id();
  // The sink runs off the main thread, hence the atomic counter. The captured locals must outlive
  // the service, so they are declared before it.
  NotificationService service(store, [&](const NotificationChannel&, const ScheduledNotification&) {
    EXPECT_NE(std::this_thread::get_id(), mainThread);
    ++shown;
    return true;
  });
  NotificationChannel channel;
  channel.id = "c";
  service.registerChannel(channel);
  for (int i = 0; i < 50; ++i) {
    Notification n;
    n.title = "n" + std::to_string(i);
    // A fire time one second in the past makes each notification due at the very next pump.
    n.fireTime = WallClock::now() - 1s;
    service.sendNotification(n, "c");
    service.pump();
  }
  const auto end = std::chrono::steady_clock::now() + 20s;
  // Pumping must go on after the last send, because the sink's answers come back through it and
  // only then does pending empty out.
  while (!service.pending().empty() && std::chrono::steady_clock::now() < end) {
    service.pump();
    std::this_thread::sleep_for(200us);
  }
  EXPECT_TRUE(service.pending().empty());
  // Fewer than 50 would mean a lost notification, more a repeated one.
  EXPECT_EQ(shown.load(), 50) << "each delivered once";
}

}  // namespace
}  // namespace platform
