/*
 * Keeps notification channels and scheduled notifications in the store as JSON text and hands the
 * due ones to a sink, or to the log when there is none. The constructor rebuilds channels_ and the
 * sorted pending_ from the stored keys. pump() picks what is due, deliver() posts the sink call to
 * the worker, and the result returns through mainThread_ to finishDelivery(), which drops the
 * notification or moves it to its next repeat. inFlight_ holds the ids between those two points,
 * so the frames in between do not deliver them again. The stored entry is dropped or rewritten
 * only in finishDelivery(), so a delivery cut short by an exit is still there at the next start.
 */
#include "platform/notify/NotificationService.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>

#include "platform/core/Log.h"
#include "platform/store/Store.h"
#include "platform/time/WallClock.h"

namespace platform {

namespace {
using Json = nlohmann::json;

constexpr std::string_view kChannelPrefix = "notify.channel.";
constexpr std::string_view kPendingPrefix = "notify.pending.";
constexpr const char* kNextIdKey = "notify.nextId";

// Zero padding makes the text order of the keys the order of the ids: 7 gives
// "notify.pending.0000000007", which sorts before the key of 12. Ten digits hold the largest
// int32_t.
std::string pendingKey(int32_t id) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%010d", id);
  return std::string(kPendingPrefix) + digits;
}

// Cuts to whole milliseconds, so a time read back from the store can differ from the one in memory
// by less than a millisecond.
int64_t toMillis(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}
std::chrono::system_clock::time_point fromMillis(int64_t ms) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::milliseconds(ms)));
}

// A missing key counts as success and leaves the default in out, so text without some optional
// field still loads. Only a value that does not convert to T gives false.
template <class T>
bool read(const Json& j, const char* key, T& out) {
  const auto it = j.find(key);
  if (it == j.end()) return true;
  try {
    out = it->get<T>();
    return true;
  } catch (const Json::exception&) {
    return false;
  }
}

// Equal fire times fall back to the id, so notifications due at the same moment go out in the
// order they were scheduled.
bool firesBefore(const ScheduledNotification& a, const ScheduledNotification& b) {
  return a.notification.fireTime != b.notification.fireTime ? a.notification.fireTime < b.notification.fireTime
                                                            : a.id < b.id;
}
}  // namespace

std::string channelToText(const NotificationChannel& c) {
  return Json{{"id", c.id},
              {"name", c.name},
              {"description", c.description},
              {"importance", int(c.importance)},
              {"canBypassDnd", c.canBypassDnd},
              {"canShowBadge", c.canShowBadge},
              {"enableLights", c.enableLights},
              {"enableVibration", c.enableVibration},
              {"vibrationPattern", c.vibrationPattern},
              {"lockScreenVisibility", c.lockScreenVisibility}}
      .dump();
}

// Parsing runs with exceptions off: bad text gives a discarded value, which is no object and so
// returns false here. out is written only after every field has passed, so a failed call leaves it
// as it was.
bool channelFromText(const std::string& text, NotificationChannel& out) {
  const Json j = Json::parse(text, nullptr, false);
  if (!j.is_object() || !j.contains("id") || !j["id"].is_string()) return false;
  NotificationChannel c;
  // Read as a plain int so that the range can be checked before the cast: a stored 5 is refused
  // instead of becoming an Importance with no name.
  int importance = int(c.importance);
  const bool ok = read(j, "id", c.id) && read(j, "name", c.name) && read(j, "description", c.description) &&
                  read(j, "importance", importance) && read(j, "canBypassDnd", c.canBypassDnd) &&
                  read(j, "canShowBadge", c.canShowBadge) && read(j, "enableLights", c.enableLights) &&
                  read(j, "enableVibration", c.enableVibration) && read(j, "vibrationPattern", c.vibrationPattern) &&
                  read(j, "lockScreenVisibility", c.lockScreenVisibility);
  if (!ok || importance < 0 || importance > 4) return false;
  c.importance = Importance(importance);
  out = std::move(c);
  return true;
}

std::string scheduledToText(const ScheduledNotification& s) {
  const Notification& n = s.notification;
  return Json{{"id", s.id},
              {"channel", s.channelId},
              {"title", n.title},
              {"text", n.text},
              {"smallIcon", n.smallIcon},
              {"largeIcon", n.largeIcon},
              {"fireTimeMs", toMillis(n.fireTime)},
              {"repeatSeconds", n.repeatSeconds},
              {"autoCancel", n.shouldAutoCancel}}
      .dump();
}

// Only the id and a whole-number fireTimeMs are required; the other fields keep their defaults
// when absent. A negative repeat is refused, and out stays untouched on failure.
bool scheduledFromText(const std::string& text, ScheduledNotification& out) {
  const Json j = Json::parse(text, nullptr, false);
  if (!j.is_object() || !j.contains("id") || !j.contains("fireTimeMs") || !j["fireTimeMs"].is_number_integer())
    return false;
  ScheduledNotification s;
  int64_t fire = 0;
  Notification& n = s.notification;
  const bool ok = read(j, "id", s.id) && read(j, "channel", s.channelId) && read(j, "title", n.title) &&
                  read(j, "text", n.text) && read(j, "smallIcon", n.smallIcon) && read(j, "largeIcon", n.largeIcon) &&
                  read(j, "fireTimeMs", fire) && read(j, "repeatSeconds", n.repeatSeconds) &&
                  read(j, "autoCancel", n.shouldAutoCancel);
  if (!ok || n.repeatSeconds < 0) return false;
  n.fireTime = fromMillis(fire);
  out = std::move(s);
  return true;
}

NotificationService::NotificationService(Store& store, NotificationSink sink, bool useDesktop, WorkerMode mode)
    : store_(store), sink_(std::move(sink)), worker_(mode) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Only notes that the desktop is wanted: a given sink wins, and an unset or empty bus address
  // means the log. The module itself is loaded by deliver().
  desktop_ = !sink_ && useDesktop && bus && *bus;
  for (const std::string& key : store_.keys()) {
    if (key.starts_with(kChannelPrefix)) {
      NotificationChannel c;
      if (channelFromText(store_.getString(key), c)) channels_[c.id] = std::move(c);
    } else if (key.starts_with(kPendingPrefix)) {
      ScheduledNotification n;
      if (scheduledFromText(store_.getString(key), n)) {
        pending_.push_back(std::move(n));
      } else {
        Log::error("notify: the stored notification " + key + " is unreadable; it is left as it is");
      }
    }
  }
  // pump() stops at the first notification that is not due yet, so pending_ has to be in firing
  // order whatever order the store lists its keys in.
  std::stable_sort(pending_.begin(), pending_.end(), firesBefore);
}

// Posted jobs use sink_ and mainThread_ through this, so the worker is stopped before any member
// is destroyed.
NotificationService::~NotificationService() { worker_.stop(); }

void NotificationService::registerChannel(const NotificationChannel& channel) {
  store_.setString(std::string(kChannelPrefix) + channel.id, channelToText(channel));
  channels_[channel.id] = channel;
}

std::vector<NotificationChannel> NotificationService::channels() const {
  std::vector<NotificationChannel> out;
  for (const auto& [id, c] : channels_) out.push_back(c);
  return out;
}

// Ids start at 1 because 0 is the failure result; a missing, zero or negative stored counter
// therefore counts as 1.
int32_t NotificationService::sendNotification(const Notification& notification, const std::string& channelId) {
  if (!channels_.contains(channelId)) {
    Log::error("notify: no channel \"" + channelId + "\"; \"" + notification.title + "\" is not scheduled");
    return 0;
  }
  // The counter and the notification are saved in one commit: a crash leaves both or neither.
  const int32_t id = std::max(store_.getInt(kNextIdKey, 1), 1);
  ScheduledNotification scheduled{id, channelId, notification};
  {
    const Store::Batch batch(store_);
    store_.setInt(kNextIdKey, id + 1);
    store_.setString(pendingKey(id), scheduledToText(scheduled));
  }
  schedule(std::move(scheduled));
  return id;
}

// Inserts at the sorted place, which keeps the order pump() relies on. std::move is only a cast
// here, so upper_bound still compares the whole value before insert takes it.
void NotificationService::schedule(ScheduledNotification scheduled) {
  pending_.insert(std::upper_bound(pending_.begin(), pending_.end(), scheduled, firesBefore), std::move(scheduled));
}

// Finished deliveries are taken in first, so their ids have left inFlight_ and their repeats have
// new times before the list is searched.
void NotificationService::pump() {
  worker_.runPending();
  mainThread_.runPending();
  const auto now = WallClock::now();
  // Copies, because deliver() without a sink calls finishDelivery() at once, and that erases from
  // and inserts into pending_.
  std::vector<ScheduledNotification> due;
  for (const ScheduledNotification& s : pending_) {
    if (s.notification.fireTime > now) break;
    if (std::find(inFlight_.begin(), inFlight_.end(), s.id) == inFlight_.end()) due.push_back(s);
  }
  for (const ScheduledNotification& s : due) {
    const auto channel = channels_.find(s.channelId);
    // A notification can outlast its channel's entry, for instance when the stored channel text
    // does not parse. It is still delivered, with the channel id as name and the default
    // importance.
    NotificationChannel unknown;
    unknown.id = unknown.name = s.channelId;
    deliver(s, channel != channels_.end() ? channel->second : unknown);
  }
}

NotificationSink desktopNotificationSink() {
  const auto module = loadModuleTable<NotifyModule>("notify");
  if (module)
    return [show = (*module)->show](const NotificationChannel& channel, const ScheduledNotification& due) {
      const Notification& n = due.notification;
      return show(n.title.c_str(), n.text.c_str(), n.smallIcon.c_str(), channel.importance >= Importance::Default,
                  !n.shouldAutoCancel);
    };
  Log::error("notify: " + module.error() + "; notifications go to the log");
  return nullptr;
}

void NotificationService::deliver(const ScheduledNotification& due, const NotificationChannel& channel) {
  // The flag is cleared whether or not the module loads, so a failed load is not tried again and
  // later notifications go to the log. sink_ is set before the first job is posted and not changed
  // afterwards, which lets the worker read it without a lock.
  if (desktop_) {
    sink_ = desktopNotificationSink();
    desktop_ = false;
  }
  if (!sink_) return finishDelivery(due.id, false, channel, due);
  inFlight_.push_back(due.id);
  // The job holds its own copies, since the references point into locals of pump() that are gone
  // by the time the worker runs.
  worker_.post([this, due, channel] {
    const bool shown = sink_(channel, due);
    mainThread_.post([this, due, channel, shown] { finishDelivery(due.id, shown, channel, due); });
  });
}

// A notification the sink refused is written to the log and then treated like a shown one; it is
// not tried again. due must not refer into pending_, which is changed here while due is still
// read.
void NotificationService::finishDelivery(int32_t id, bool shown, const NotificationChannel& channel,
                                         const ScheduledNotification& due) {
  std::erase(inFlight_, id);
  const Notification& n = due.notification;
  if (shown) {
    Log::info("notify: \"" + n.title + "\" shown on the desktop");
  } else {
    Log::info("notify: [" + channel.id + "] " + n.title + ": " + n.text);
  }
  std::erase_if(pending_, [id](const ScheduledNotification& s) { return s.id == id; });
  if (n.repeatSeconds > 0) {
    ScheduledNotification next = due;
    // The next time after now, so a long absence gives one notification, not a burst.
    const auto period = std::chrono::seconds(n.repeatSeconds);
    const auto now = WallClock::now();
    if (next.notification.fireTime <= now) {
      // Whole periods missed plus one: due at 100 s with a period of 60 s and now at 250 s, 150 /
      // 60 gives 2, so 3 periods are added and the next time is 280 s. Exactly on time, 0 + 1 adds
      // one period.
      next.notification.fireTime += period * ((now - next.notification.fireTime) / period + 1);
    }
    // The repeat keeps its id and its key, so the new time overwrites the old one in the store.
    store_.setString(pendingKey(id), scheduledToText(next));
    schedule(std::move(next));
  } else {
    store_.deleteKey(pendingKey(id));
  }
}

// Covers only deliveries under way; notifications waiting in pending_ do not count, even overdue
// ones that pump() has not seen yet.
bool NotificationService::idle() const { return inFlight_.empty() && mainThread_.pendingCount() == 0; }

}  // namespace platform
