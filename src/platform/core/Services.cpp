#include "platform/core/Services.h"

#include <cassert>

namespace platform {

namespace {
Store* gStore = nullptr;
AdClient* gAds = nullptr;
}

Store& Services::store() {
  assert(gStore && "no store installed");
  return *gStore;
}
bool Services::hasStore() { return gStore != nullptr; }
void Services::setStore(Store* store) { gStore = store; }
AdClient* Services::ads() { return gAds; }
void Services::setAds(AdClient* ads) { gAds = ads; }

}  // namespace platform
