#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/cloud/CloudClient.h"
#include "platform/cloud/EmbeddedTransport.h"
#include "platform/core/Log.h"
#include "platform/notify/NotificationService.h"
#include "platform/store/MemoryStore.h"
#include "platform/time/WallClock.h"

namespace {

using namespace platform;
using namespace std::chrono_literals;

// What the device services cost a frame when nothing is due: the main-thread queue, the outbox
// and the message poll checked, nothing sent.
void cloudPumpIdle(benchmark::State& state) {
  Log::setEchoToStderr(false);
  MemoryStore store;
  CloudSettings settings;
  settings.remoteConfigFile = std::filesystem::path(CROWDRUN_SOURCE_DIR) / "content/remote_config.json";
  settings.messagePollSeconds = 3600;
  CloudClient client(std::make_unique<EmbeddedTransport>(settings.remoteConfigFile), store, settings);
  client.startMessaging();
  while (!client.idle()) client.pump();
  for (auto _ : state) client.pump();
}
BENCHMARK(cloudPumpIdle);

// A frame of the notification service with the given number of reminders scheduled, none due.
void notificationPumpPending(benchmark::State& state) {
  Log::setEchoToStderr(false);
  MemoryStore store;
  NotificationService service(store, nullptr, false);
  NotificationChannel channel;
  channel.id = "channel_id";
  service.registerChannel(channel);
  for (int i = 0; i < state.range(0); ++i) {
    Notification n;
    n.title = "Quellstrider!";
    n.fireTime = WallClock::now() + 4h + std::chrono::seconds(i);
    service.sendNotification(n, "channel_id");
  }
  for (auto _ : state) service.pump();
}
BENCHMARK(notificationPumpPending)->Arg(1)->Arg(100);

// Logging one analytics event: two store writes and the record's text.
void logEvent(benchmark::State& state) {
  Log::setEchoToStderr(false);
  MemoryStore store;
  CloudSettings settings;
  settings.remoteConfigFile = std::filesystem::path(CROWDRUN_SOURCE_DIR) / "content/remote_config.json";
  CloudClient client(std::make_unique<EmbeddedTransport>(settings.remoteConfigFile), store, settings);
  for (auto _ : state) client.logEvent(kEventLogin);
}
BENCHMARK(logEvent);

}  // namespace

BENCHMARK_MAIN();
