// The desktop notification back end (libnotify over the session bus), built into
// crowdrun_notify.so.
#include <libnotify/notify.h>

#include "platform/notify/NotificationService.h"

namespace platform {
namespace {
bool showOnDesktop(const NotificationChannel& channel, const ScheduledNotification& due) {
  // Runs on the delivery thread only, so the library is set up and used from one thread.
  static const bool ready = notify_init("crowdrun");
  if (!ready) return false;
  const Notification& n = due.notification;
  NotifyNotification* shown = notify_notification_new(n.title.c_str(), n.text.c_str(), n.smallIcon.c_str());
  notify_notification_set_urgency(
      shown, channel.importance >= Importance::Default ? NOTIFY_URGENCY_NORMAL : NOTIFY_URGENCY_LOW);
  notify_notification_set_app_name(shown, "crowdrun");
  // Not auto-cancelled: the notification stays until the player dismisses it.
  if (!n.shouldAutoCancel) notify_notification_set_hint(shown, "resident", g_variant_new_boolean(TRUE));
  GError* error = nullptr;
  const bool ok = notify_notification_show(shown, &error);
  if (error) g_error_free(error);
  g_object_unref(G_OBJECT(shown));
  return ok;
}
}  // namespace

const ModuleHeader* notifyModuleTable() {
  static const NotifyModule table{.show = showOnDesktop};
  return &table.header;
}

}  // namespace platform
