#pragma once
#include <atomic>
#include <filesystem>
#include <memory>

#include "platform/cloud/CloudService.h"
#include "platform/cloud/CloudTransport.h"
#include "platform/core/Result.h"
#include "platform/core/Worker.h"

namespace platform {

class Store;

struct CloudSettings {
  std::string url;  // "" for the embedded back end
  std::filesystem::path remoteConfigFile;
  std::string appName = "[DEFAULT]";
  DependencyStatus dependencyStatus = DependencyStatus::Available;
  size_t eventBatch = 50;
  double retrySeconds = 2.0;  // after a failed send, doubled up to maxRetrySeconds
  double maxRetrySeconds = 60.0;
  double messagePollSeconds = 30.0;
  double connectTimeoutSeconds = 3.0;
  double requestTimeoutSeconds = 10.0;
};

// Fine for an http:// or https:// URL with a host; the problem otherwise.
Result<> checkCloudUrl(const std::string& url);

// Reads content/cloud.json (absent: the defaults); returns "" or the problem, naming the file.
std::string loadCloudSettings(const std::filesystem::path& file, CloudSettings& out);

// The service over one transport. Main-thread state (remote values, the analytics outbox in the
// store) lives here; the transport's calls run one at a time on a worker (a thread, or in the
// browser build pump() itself), and their results come back through the main-thread queue,
// drained by pump().
//
// Store keys (beside the game's): "cloud.install" (this install's id), "cloud.outbox.N" (events
// not yet sent), "cloud.analytics.N" (events of the embedded back end), "cloud.nextEvent",
// "cloud.messagesAfter" (the last message seen).
class CloudClient final : public CloudService {
 public:
  CloudClient(std::unique_ptr<CloudTransport> transport, Store& store, CloudSettings settings,
              WorkerMode mode = kDefaultWorkerMode);
  ~CloudClient() override;

  CloudTask<DependencyStatus> checkAndFixDependenciesAsync() override;
  const std::string& defaultAppName() override;
  bool hasDefaultApp() const override { return appCreated_; }
  void logEvent(std::string_view name, const std::map<std::string, std::string>& params = {}) override;
  void startMessaging() override;
  CloudTask<NoResult> setDefaultsAsync(const std::vector<std::pair<std::string, ConfigDefault>>& defaults) override;
  CloudTask<NoResult> fetchAsync(std::chrono::seconds cacheExpiration) override;
  CloudTask<bool> activateAsync() override;
  ConfigInfo info() const override { return info_; }
  ConfigValue getValue(std::string_view key) const override;
  void pump() override;
  std::string describe() const override { return transport_->describe(); }

  size_t queuedEvents() const { return outbox_.size(); }
  bool idle() const;
  MainThreadQueue& mainThread() { return mainThread_; }

 private:
  void runOnWorker(std::function<void()> job);
  void flushEvents();
  void pollMessages();
  void registerInstall();
  void handleFetch(CloudTask<NoResult> task, ConfigFetchResult result);
  std::string messagingToken() const;

  std::unique_ptr<CloudTransport> transport_;
  Store& store_;
  CloudSettings settings_;
  MainThreadQueue mainThread_;

  std::atomic<int> jobsInFlight_{0};
  Worker worker_;

  bool appCreated_ = false;
  std::string installId_;

  std::map<std::string, ConfigDefault, std::less<>> defaults_;
  std::map<std::string, std::string, std::less<>> fetched_;
  std::map<std::string, std::string, std::less<>> active_;
  std::string etag_;
  bool fetchedPending_ = false;  // fetched values not yet activated
  ConfigInfo info_;

  std::vector<std::string> outbox_;  // store keys, oldest first
  bool sending_ = false;
  std::chrono::steady_clock::time_point nextSend_{};
  double retryDelay_ = 0.0;

  bool wantMessaging_ = false;
  bool registering_ = false;
  bool tokenRegistered_ = false;
  bool polling_ = false;
  std::chrono::steady_clock::time_point nextPoll_{};
};

// The back end the settings name: HTTP when url is set, else the embedded one.
std::unique_ptr<CloudClient> makeCloudClient(Store& store, const CloudSettings& settings);

}  // namespace platform
