#pragma once

namespace platform {

class Store;

// The one store the running program uses; set by the app and the test harness.
class Services {
 public:
  static Store& store();
  static bool hasStore();
  static void setStore(Store* store);
};

}  // namespace platform
