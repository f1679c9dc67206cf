#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/MainThreadQueue.h"
#include "platform/core/Module.h"
#include "platform/core/Worker.h"

namespace platform {

class Store;

enum class Importance { None = 0, Min = 1, Low = 2, Default = 3, High = 4 };

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  Importance importance = Importance::Default;
  bool canBypassDnd = false;
  bool canShowBadge = true;
  bool enableLights = false;
  bool enableVibration = false;
  std::vector<int64_t> vibrationPattern;
  int lockScreenVisibility = 1;
};

struct Notification {
  std::string title;
  std::string text;
  std::string smallIcon;
  std::string largeIcon;
  std::chrono::system_clock::time_point fireTime{};
  int64_t repeatSeconds = 0;  // 0: fires once
  bool shouldAutoCancel = true;
};

struct ScheduledNotification {
  int32_t id = 0;
  std::string channelId;
  Notification notification;
};

// Shows a due notification to the player. Called on the delivery worker; returns whether the
// desktop took it.
using NotificationSink = std::function<bool(const NotificationChannel&, const ScheduledNotification&)>;

// Local notifications: channels and scheduled notifications live in the store, so they survive
// a restart and can be listed; a due one is delivered while the program runs (an overdue one at
// the next start) through the desktop's notification service when a session bus exists, else
// written to the log. The wall clock decides what is due. Main thread only, but for the sink.
//
// Store keys: "notify.channel.ID" and "notify.pending.N" (JSON text), "notify.nextId".
class NotificationService {
 public:
  // With no sink given: the desktop service when there is a session bus, else none (the log).
  // The desktop module loads at the first delivery, so a run that shows nothing never maps it.
  explicit NotificationService(Store& store, NotificationSink sink = nullptr, bool useDesktop = true,
                               WorkerMode mode = kDefaultWorkerMode);
  ~NotificationService();
  NotificationService(const NotificationService&) = delete;
  NotificationService& operator=(const NotificationService&) = delete;

  // Registers or replaces the channel of that id.
  void registerChannel(const NotificationChannel& channel);
  // Schedules the notification on a registered channel; returns its id, or 0 (logged) when the
  // channel is unknown.
  int32_t sendNotification(const Notification& notification, const std::string& channelId);

  std::vector<NotificationChannel> channels() const;
  // Earliest fire time first.
  const std::vector<ScheduledNotification>& pending() const { return pending_; }

  // Delivers what is due; once per frame.
  void pump();
  // "desktop" or "log".
  const char* deliveryName() const { return sink_ || desktop_ ? "desktop" : "log"; }
  bool idle() const;

 private:
  void deliver(const ScheduledNotification& due, const NotificationChannel& channel);
  void finishDelivery(int32_t id, bool shown, const NotificationChannel& channel, const ScheduledNotification& due);
  void schedule(ScheduledNotification scheduled);

  Store& store_;
  NotificationSink sink_;
  bool desktop_ = false;  // the desktop sink is chosen and not loaded yet
  std::map<std::string, NotificationChannel> channels_;
  std::vector<ScheduledNotification> pending_;
  std::vector<int32_t> inFlight_;
  MainThreadQueue mainThread_;
  Worker worker_;
};

// Text of a channel and a notification as kept in the store (JSON); parse returns false for text
// that is not one.
std::string channelToText(const NotificationChannel& channel);
bool channelFromText(const std::string& text, NotificationChannel& out);
std::string scheduledToText(const ScheduledNotification& scheduled);
bool scheduledFromText(const std::string& text, ScheduledNotification& out);

// The desktop back end (libnotify over the session bus): crowdrun_notify.so.
struct NotifyModule {
  ModuleHeader header{ModuleHeader::kMagic, "notify"};
  // Whether the desktop took the notice. Plain values only: the module shares no structures
  // with the program. important: the channel's importance is Default or above; resident: it stays
  // until the player dismisses it.
  bool (*show)(const char* title, const char* text, const char* icon, bool important, bool resident) = nullptr;
};

// The desktop's notification service from its module, or null (one line logged) when the
// module does not load. Main thread only.
NotificationSink desktopNotificationSink();

}  // namespace platform
