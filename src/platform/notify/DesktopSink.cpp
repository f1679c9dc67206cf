// The desktop notification back end (libnotify over the session bus), built into
// crowdrun_notify.so.
#include <libnotify/notify.h>

#include "platform/notify/NotificationService.h"

namespace platform {
namespace {
constexpr const char* kServer = "org.freedesktop.Notifications";

// Whether a notification server runs on the session bus, started by the bus if need be. Asked
// with short timeouts: a bus whose server never comes up would otherwise hold every reminder for
// the bus's own timeout, and one that falls due just before the player quits would be lost.
bool serverOnBus() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  auto call = [bus](const char* method, GVariant* args, int timeoutMs) {
    return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                       method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, nullptr);
  };
  bool found = false;
  if (GVariant* owned = call("NameHasOwner", g_variant_new("(s)", kServer), 1000)) {
    gboolean has = FALSE;
    g_variant_get(owned, "(b)", &has);
    found = has;
    g_variant_unref(owned);
  }
  if (!found) {
    if (GVariant* started = call("StartServiceByName", g_variant_new("(su)", kServer, 0u), 2000)) {
      found = true;
      g_variant_unref(started);
    }
  }
  g_object_unref(bus);
  return found;
}

bool showOnDesktop(const char* title, const char* text, const char* icon, bool important, bool resident) {
  // Runs on the delivery thread only, so the library is set up and used from one thread.
  static const bool ready = serverOnBus() && notify_init("crowdrun");
  if (!ready) return false;
  NotifyNotification* shown = notify_notification_new(title, text, icon);
  notify_notification_set_urgency(shown, important ? NOTIFY_URGENCY_NORMAL : NOTIFY_URGENCY_LOW);
  notify_notification_set_app_name(shown, "crowdrun");
  if (resident) notify_notification_set_hint(shown, "resident", g_variant_new_boolean(TRUE));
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
