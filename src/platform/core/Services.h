#pragma once
#include "platform/core/World.h"

namespace platform {

class Store;
class CloudService;
class NotificationService;
class AdClient;

// The device services a world's game uses; the app and the test harness set them on the world.
// Two worlds side by side can each have a store of their own.
class Services {
 public:
  static Services& of(World& world) { return world.state<Services>(); }

  Store& store() const;
  bool hasStore() const { return store_ != nullptr; }
  void setStore(Store* store) { store_ = store; }
  // The device services; null when the program runs without them (most tests).
  CloudService* cloud() const { return cloud_; }
  void setCloud(CloudService* cloud) { cloud_ = cloud; }
  NotificationService* notifications() const { return notifications_; }
  void setNotifications(NotificationService* notifications) { notifications_ = notifications; }
  // The advertising network client; absent in most tests.
  AdClient* ads() const { return ads_; }
  void setAds(AdClient* ads) { ads_ = ads; }

 private:
  Store* store_ = nullptr;
  CloudService* cloud_ = nullptr;
  NotificationService* notifications_ = nullptr;
  AdClient* ads_ = nullptr;
};

}  // namespace platform
