#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ads/AdConfig.h"
#include "platform/ads/Ads.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/Worker.h"

namespace platform {

enum class AdState { New, Loading, Loaded, FailedToLoad, Showing, Closed };

// An ad network that runs on this machine. Its "network" is a worker thread that answers
// requests after the configured latency, fills them at the configured rate from its own seeded
// random source and plays full-screen ads for their length; it reports from that thread, and
// the reports reach the handles on the main thread through the queue, in the order it made
// them. The worker follows game time: update() steps it to the frame's time and waits until it
// has answered, so the same seed and input give the same run. With WorkerMode::Inline (the
// browser build, which has no threads) update() runs the network itself, with the same answers.
class LocalAdService final : public AdClient, public AdBackend {
 public:
  explicit LocalAdService(AdConfig config, WorkerMode mode = kDefaultWorkerMode);
  ~LocalAdService() override;

  // Game time in seconds, read when a request is made; update() also sets it.
  void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
  // Main thread, once per frame: runs what the network handed over since the last call, then
  // lets the network catch up to gameTime (its reports run on the next call).
  void update(double gameTime);
  // The screen in pixels; density-independent pixels are a 360th of the portrait width.
  void setScreen(int widthPixels, int heightPixels);
  float pixelsPerDp() const;

  // AdClient
  void setiOSAppPauseOnBackground(bool pause) override { pauseOnBackground_ = pause; }
  void setRequestConfiguration(const RequestConfiguration& configuration) override {
    requestConfiguration_ = configuration;
  }
  RequestConfiguration requestConfiguration() const override { return requestConfiguration_; }
  void initialize(std::function<void(const InitializationStatus&)> done) override;
  MainThreadQueue& mainThread() override { return mainThread_; }
  AdSize anchoredAdaptiveBannerSize(ScreenOrientation orientation, int width) const override;
  std::shared_ptr<BannerView> createBanner(const std::string& adUnitId, AdSize size, AdPosition position) override;
  std::shared_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) override;
  std::shared_ptr<RewardedAd> createRewardedAd(const std::string& adUnitId) override;
  std::string adUnitId(AdFormat format) const override;

  // AdBackend
  void load(AdHandle& ad, const AdRequest& request) override;
  bool isLoaded(const AdHandle& ad) const override;
  void show(AdHandle& ad) override;
  void hide(AdHandle& ad) override;
  void release(AdHandle& ad) override;

  // What is on screen and what was asked, for the overlay and automation.
  struct AdInfo {
    uint64_t id = 0;
    AdFormat format = AdFormat::Banner;
    std::string adUnitId;
    AdState state = AdState::New;
    AdSize size;
    AdPosition position = AdPosition::Bottom;
    bool hidden = false;        // banners
    bool personalized = false;  // of the last request
    double openedAt = 0.0;      // full-screen ads: when the show began
    bool rewardEarned = false;
    AdError lastError;
  };
  struct RequestRecord {
    AdFormat format;
    std::string adUnitId;
    bool personalized;
    double at;
  };
  std::vector<AdInfo> ads() const;
  // The full-screen ad on screen (asked to show and not yet closed), or null.
  const AdInfo* fullScreenAd() const;
  // The loaded banner that is not hidden, or null.
  const AdInfo* visibleBanner() const;
  // Seconds left of the full-screen ad's length (0 when done).
  double secondsLeft() const;
  // The player's close: an interstitial once its time is up, a video at any time (early: no reward).
  bool canClose() const;
  void closeFullScreen();
  // The player's tap on the banner: opens the advertiser and comes back.
  void clickBanner();
  const std::vector<RequestRecord>& requests() const { return requests_; }
  const AdConfig& config() const { return config_; }
  bool initialized() const { return initialized_; }
  bool pauseOnBackground() const { return pauseOnBackground_; }
  double now() const;

 private:
  enum class Report { Initialized, Loaded, FailedToLoad, Opening, FailedToShow, EarnedReward, Closed };
  struct Command {
    enum Kind { Init, Load, Show, Close, Release, Tick, Stop };
    Command() = default;
    explicit Command(Kind k, uint64_t adId = 0, AdFormat adFormat = AdFormat::Banner)
        : kind(k), id(adId), format(adFormat) {}
    Kind kind = Stop;
    uint64_t id = 0;
    AdFormat format = AdFormat::Banner;
    bool knownUnit = true;
    double time = 0.0;
    std::function<void(const InitializationStatus&)> done;
  };
  struct PendingLoad {
    uint64_t id;
    double due;
  };
  struct Showing {
    uint64_t id;
    AdFormat format;
    double end;
    bool ended = false;
  };

  template <class Handle>
  std::shared_ptr<Handle> adopt(std::shared_ptr<Handle> handle, AdSize size, AdPosition position);
  void send(Command command);
  void work();
  // Runs one command where the network lives; false for Stop.
  bool handle(Command& command);
  void stepInline(double gameTime);
  void answerDue(double time);
  void closeShow(uint64_t id, double time);
  void report(Report what, uint64_t id, AdError error = {});
  void deliver(Report what, uint64_t id, const AdError& error);
  AdInfo* slot(uint64_t id);

  AdConfig config_;
  RequestConfiguration requestConfiguration_;
  bool pauseOnBackground_ = false;
  std::function<double()> clock_;
  double lastUpdate_ = 0.0;
  int screenWidth_ = 720;
  int screenHeight_ = 1280;
  MainThreadQueue mainThread_;
  // What mainThread_ held at the end of the last update: delivered at the next one.
  MainThreadQueue readyForNextUpdate_;

  // Main thread.
  std::map<uint64_t, AdInfo> slots_;
  std::map<uint64_t, std::weak_ptr<AdHandle>> handles_;
  std::vector<RequestRecord> requests_;
  uint64_t nextId_ = 1;
  uint64_t fullScreenId_ = 0;
  bool initialized_ = false;
  bool sentSinceTick_ = false;

  // Shared with the worker.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable answered_;
  std::deque<Command> inbox_;
  uint64_t sentTicks_ = 0;
  uint64_t answeredTicks_ = 0;
  bool workerBusy_ = false;  // it has answers or ad ends still to come

  // Worker only.
  std::vector<PendingLoad> loads_;
  std::vector<Showing> shows_;
  struct PendingInit {
    double due;
    std::function<void(const InitializationStatus&)> done;
  };
  std::vector<PendingInit> inits_;
  uint64_t rng_ = 0;
  std::thread worker_;
};

}  // namespace platform
