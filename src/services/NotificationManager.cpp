/*
 * Schedules one reminder when the component starts, registering the channel first because the
 * notification is sent under that channel's id. _checknotification stops a repeated onStart of the
 * same component from scheduling another; a fresh component begins with it false unless its data
 * says otherwise. Without a notification service nothing is scheduled and the flag stays as it
 * was.
 */
#include "services/NotificationManager.h"

#include "platform/core/Services.h"
#include "platform/data/Reflect.h"
#include "platform/notify/NotificationService.h"
#include "platform/time/WallClock.h"

namespace game {

namespace {
constexpr const char* kChannelId = "channel_id";
}

PLATFORM_REGISTER_COMPONENT(NotificationManager) {
  t.field("_checknotification", &NotificationManager::_checknotification);
}

void NotificationManager::onStart() {
  if (_checknotification) return;
  if (!platform::Services::of(world()).notifications()) return;
  CreateNotifiChannel();
  SendNotification();
}

void NotificationManager::CreateNotifiChannel() {
  platform::NotificationChannel channel;
  channel.id = kChannelId;
  channel.name = "Default Channel";
  channel.description = "Generic notifications";
  channel.importance = platform::Importance::High;
  channel.canBypassDnd = false;
  channel.canShowBadge = false;
  channel.enableLights = false;
  channel.enableVibration = false;
  channel.vibrationPattern.clear();
  channel.lockScreenVisibility = 0;
  platform::Services::of(world()).notifications()->registerChannel(channel);
}

// Relies on onStart having found the service, as the pointer is used here without a test.
void NotificationManager::SendNotification() {
  platform::Notification notification;
  notification.title = "Quellstrider!";
  notification.text = "New York in under threat from city-wide and Super Heroes can stop it!";
  notification.smallIcon = "icon_small";
  notification.largeIcon = "icon_large";
  // With kReminderHours at 4, a start at 18:00 puts the reminder at 22:00.
  notification.fireTime = platform::WallClock::now() + std::chrono::hours(kReminderHours);
  notification.repeatSeconds = 0;
  notification.shouldAutoCancel = false;
  platform::Services::of(world()).notifications()->sendNotification(notification, kChannelId);
  _checknotification = true;
}

}  // namespace game
