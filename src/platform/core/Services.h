#pragma once

namespace platform {

class Store;
class CloudService;
class NotificationService;
class AdClient;

// The device services the running program uses; set by the app and the test harness.
class Services {
 public:
  static Store& store();
  static bool hasStore();
  static void setStore(Store* store);
  // The device services; null when the program runs without them (most tests).
  static CloudService* cloud();
  static void setCloud(CloudService* cloud);
  static NotificationService* notifications();
  static void setNotifications(NotificationService* notifications);
  // The advertising network client; absent in most tests.
  static AdClient* ads();
  static void setAds(AdClient* ads);
};

}  // namespace platform
