#pragma once

namespace platform {

class Store;
class AdClient;

// The device services the running program uses; set by the app and the test harness.
class Services {
 public:
  static Store& store();
  static bool hasStore();
  static void setStore(Store* store);
  // The advertising network client; absent in most tests.
  static AdClient* ads();
  static void setAds(AdClient* ads);
};

}  // namespace platform
