/*
 * Keeps four borrowed, process-wide service pointers that start null. Nothing here deletes them,
 * so an installed service must outlive its use. Only the store comes back as a reference and must
 * be set before it is asked for.
 */
#include "platform/core/Services.h"

#include <cassert>

namespace platform {

namespace {
Store* gStore = nullptr;
CloudService* gCloud = nullptr;
NotificationService* gNotifications = nullptr;
AdClient* gAds = nullptr;
}  // namespace

Store& Services::store() {
  assert(gStore && "no store installed");
  return *gStore;
}
bool Services::hasStore() { return gStore != nullptr; }
void Services::setStore(Store* store) { gStore = store; }
CloudService* Services::cloud() { return gCloud; }
void Services::setCloud(CloudService* cloud) { gCloud = cloud; }
NotificationService* Services::notifications() { return gNotifications; }
void Services::setNotifications(NotificationService* notifications) { gNotifications = notifications; }
AdClient* Services::ads() { return gAds; }
void Services::setAds(AdClient* ads) { gAds = ads; }

}  // namespace platform
