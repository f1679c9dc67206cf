/*
 * Brings up the cloud services and copies one remotely configured number into the persistent
 * store. onStart requests a dependency check, whose continuation sets the defaults and starts a
 * fetch; FetchComplete then logs the outcome and stores the value. The login event and the
 * messaging callbacks do not depend on the result of that check. The continuations carry the
 * service and store pointers instead of the component, so the chain can finish after the component
 * is destroyed.
 */
#include "services/FirebaseControl.h"

#include <charconv>

#include "platform/core/Log.h"
#include "platform/core/Services.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/store/Store.h"

namespace game {

using platform::CloudService;
using platform::CloudTask;
using platform::Log;
using platform::NoResult;

namespace {
// Names both the remote value and the store key, and matches prefs::kTimeShowAdsGameOver; all of
// them must change together.
constexpr const char* kTimeShowAdsKey = "TimeShowAdsGameOver";

// Gives the shortest text that reads back as the same double: 1.0 becomes "1", where
// std::to_string would give "1.000000".
std::string shortest(double value) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : std::to_string(value);
}

// Item 5: the completion of a fetch, whether or not the component still exists.
void FetchComplete(CloudService& cloud, platform::Store* store, const CloudTask<NoResult>& fetchTask) {
  // Cancelled and faulted are tested first, so the success line appears only when neither holds.
  // The task decides just this log line; whether a value is stored depends on the fetch status
  // below.
  if (fetchTask.isCanceled()) {
    Log::info("Fetch canceled.");
  } else if (fetchTask.isFaulted()) {
    Log::info("Fetch encountered an error.");
  } else if (fetchTask.isCompleted()) {
    Log::info("Fetch completed successfully!");
  }
  const platform::ConfigInfo info = cloud.info();
  switch (info.lastFetchStatus) {
    case platform::FetchStatus::Success: {
      cloud.activateAsync();
      Log::info("Remote data loaded and ready (last fetch time " + platform::formatLocalTime(info.fetchTime) + ").");
      const int64_t remote = cloud.getValue(kTimeShowAdsKey).longValue();
      // Keeps the low 32 bits, since the store takes an int: 30 stays 30, and 4294967301 (2^32 +
      // 5) becomes 5. The unsigned steps make the reduction explicit.
      const auto stored = int32_t(uint32_t(uint64_t(remote)));
      // The store is null when none existed at the start of the fetch; the value is then only
      // logged.
      if (store) store->setInt(kTimeShowAdsKey, stored);
      Log::info("-----------Time Show Ads Over = " + std::to_string(stored));
      break;
    }
    case platform::FetchStatus::Failure:
      // A failed fetch writes nothing, so the number stored by an earlier launch stays in force.
      switch (info.lastFetchFailureReason) {
        case platform::FetchFailureReason::Throttled:
          Log::info("Fetch throttled until " + platform::formatLocalTime(info.throttledEndTime));
          break;
        case platform::FetchFailureReason::Error: Log::info("Fetch failed for unknown reason"); break;
        case platform::FetchFailureReason::Invalid: break;
      }
      break;
    case platform::FetchStatus::Pending: Log::info("Latest Fetch call still pending."); break;
    case platform::FetchStatus::NoFetchYet: break;
  }
}

// The continuation keeps a reference to the service and a raw store pointer, so both must outlive
// the fetch. The task is returned to let a caller follow the same fetch.
CloudTask<NoResult> StartFetch(CloudService& cloud, platform::Store* store) {
  Log::info("Fetching data...");
  CloudTask<NoResult> task = cloud.fetchAsync(std::chrono::seconds(0));
  task.continueWithOnMainThread(
      [&cloud, store](const CloudTask<NoResult>& done) { FetchComplete(cloud, store, done); });
  return task;
}

// Item 3.
void InitializeFirebase(CloudService& cloud, platform::Store* store, const std::weak_ptr<FirebaseControl*>& self) {
  // These are the four settings DisplayData prints. The ad time gets no default here.
  cloud.setDefaultsAsync({{"config_test_string", std::string("default local string")},
                          {"config_test_int", int64_t(1)},
                          {"config_test_float", 1.0},
                          {"config_test_bool", false}});
  Log::info("RemoteConfig configured and ready!");
  // Lock fails once the component has dropped self_. Both branches end in StartFetch, so the ad
  // time can reach the store even if the splash scene closed during the dependency check.
  if (auto alive = self.lock()) {
    (*alive)->isFirebaseInitialized = true;
    (*alive)->FetchDataAsync();
  } else {
    StartFetch(cloud, store);
  }
}
}  // namespace

PLATFORM_REGISTER_COMPONENT(FirebaseControl) {
  t.field("isFirebaseInitialized", &FirebaseControl::isFirebaseInitialized);
  t.method("FetchDataAsync", &FirebaseControl::FetchDataAsync);
  t.method("DisplayData", &FirebaseControl::DisplayData);
}

// Covers destruction without a prior onDestroyed; after a completed Unsubscribe the second call
// finds subscribedTo_ null and returns.
FirebaseControl::~FirebaseControl() { Unsubscribe(); }

void FirebaseControl::onStart() {
  platform::Services& services = platform::Services::of(world());
  CloudService* cloud = services.cloud();
  if (!cloud) return;
  std::weak_ptr<FirebaseControl*> self = self_;
  // Looked up now, because the continuation may run when there is no component left to ask for its
  // world.
  platform::Store* store = services.hasStore() ? &services.store() : nullptr;
  cloud->checkAndFixDependenciesAsync().continueWithOnMainThread(
      [cloud, store, self](const CloudTask<platform::DependencyStatus>& task) {
        const platform::DependencyStatus status = task.result();
        // Without the dependencies neither defaults nor fetch follow, and isFirebaseInitialized
        // stays false.
        if (status != platform::DependencyStatus::Available) {
          Log::error("Could not resolve all Firebase dependencies: " +
                     std::string(platform::dependencyStatusName(status)));
          return;
        }
        cloud->defaultAppName();
        InitializeFirebase(*cloud, store, self);
      });
  cloud->logEvent(platform::kEventLogin);
  // Handlers are added before startMessaging, so a token or message delivered straight away finds
  // its listener.
  cloud->tokenReceived.add(this, &FirebaseControl::OnTokenReceived);
  cloud->messageReceived.add(this, &FirebaseControl::OnMessageReceived);
  // Remembers which service holds the handlers, so that Unsubscribe removes them from that one
  // only.
  subscribedTo_ = cloud;
  cloud->startMessaging();
}

CloudTask<NoResult> FirebaseControl::FetchDataAsync() {
  platform::Services& services = platform::Services::of(world());
  CloudService* cloud = services.cloud();
  // With no cloud service the caller gets a default-constructed task and nothing is fetched.
  if (!cloud) return {};
  return StartFetch(*cloud, services.hasStore() ? &services.store() : nullptr);
}

void FirebaseControl::DisplayData() {
  CloudService* cloud = platform::Services::of(world()).cloud();
  if (!cloud) return;
  Log::info("Current Data:");
  Log::info("config_test_string: " + cloud->getValue("config_test_string").stringValue());
  Log::info("config_test_int: " + std::to_string(cloud->getValue("config_test_int").longValue()));
  Log::info("config_test_float: " + shortest(cloud->getValue("config_test_float").doubleValue()));
  Log::info(std::string("config_test_bool: ") +
            (cloud->getValue("config_test_bool").booleanValue() ? "True" : "False"));
}

void FirebaseControl::OnTokenReceived(const void*, const platform::TokenReceivedArgs&) {
  // The token is a credential of this install: it is never written out.
  Log::info("Received Registration Token: ");
}

void FirebaseControl::OnMessageReceived(const void*, const platform::MessageReceivedArgs& e) {
  Log::info("Received a new message from: " + e.message.from);
}

void FirebaseControl::onUpdate() {
  if (world().input().getKeyDown(platform::Key::Escape)) world().requestQuit();
}

void FirebaseControl::onDestroyed() { Unsubscribe(); }

void FirebaseControl::Unsubscribe() {
  // Dropping the only lasting owner makes lock fail in continuations still pending, which keeps
  // them off this object.
  self_.reset();
  // The remembered pointer is compared before use: if the service is gone or replaced, it is not
  // dereferenced. The null test comes first, so a repeated call does not need world().
  if (!subscribedTo_ || platform::Services::of(world()).cloud() != subscribedTo_) return;
  subscribedTo_->tokenReceived.remove(this, &FirebaseControl::OnTokenReceived);
  subscribedTo_->messageReceived.remove(this, &FirebaseControl::OnMessageReceived);
  subscribedTo_ = nullptr;
}

}  // namespace game
