#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Delegate.h"

namespace platform {

class MainThreadQueue;

// What the game tells the network about its audience. Unspecified (-1) declares neither way.
enum class TagForChildDirectedTreatment { Unspecified = -1, False = 0, True = 1 };

struct RequestConfiguration {
  TagForChildDirectedTreatment tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified;
};

// Per-adapter readiness reported when the client has started; the game ignores it.
struct InitializationStatus {
  std::map<std::string, bool> adapters;
};

// One ad request. The extra "npa" = "1" asks for non-personalised ads.
struct AdRequest {
  std::vector<std::string> keywords;
  std::map<std::string, std::string> extras;

  static constexpr const char* kNonPersonalizedExtra = "npa";
  bool nonPersonalized() const;
};

// Density-independent pixels. kFullWidth as a width means the width of the screen.
struct AdSize {
  static constexpr int kFullWidth = -1;
  int width = 320;
  int height = 50;
  bool operator==(const AdSize&) const = default;
};

enum class AdPosition { Top, Bottom };
enum class ScreenOrientation { Portrait, Landscape };
enum class AdFormat { Banner, Interstitial, Rewarded };

struct AdError {
  int code = 0;
  std::string message;
};

// What a watched rewarded video grants; the game ignores its contents.
struct Reward {
  std::string type;
  double amount = 0.0;
};

class AdBackend;

// The handles the game holds. Their events are raised on the main thread, in the order the
// network reported them; a handle that is gone hears nothing more. Dropping the last
// reference releases the ad.
class AdHandle {
 public:
  virtual ~AdHandle();
  AdHandle(const AdHandle&) = delete;
  AdHandle& operator=(const AdHandle&) = delete;

  AdFormat format() const { return format_; }
  const std::string& adUnitId() const { return adUnitId_; }
  uint64_t id() const { return id_; }

  void loadAd(const AdRequest& request);
  bool isLoaded() const;
  void destroy();

  Delegate<> OnAdLoaded;
  Delegate<const AdError&> OnAdFailedToLoad;
  Delegate<> OnAdOpening;
  Delegate<> OnAdClosed;

 protected:
  AdHandle(AdBackend& backend, AdFormat format, std::string adUnitId);
  AdBackend* backend_;  // null once destroyed

 private:
  friend class AdBackend;
  AdFormat format_;
  std::string adUnitId_;
  uint64_t id_ = 0;
};

class BannerView final : public AdHandle {
 public:
  BannerView(AdBackend& backend, std::string adUnitId, AdSize size, AdPosition position);
  const AdSize& size() const { return size_; }
  AdPosition position() const { return position_; }
  void show();
  void hide();

 private:
  AdSize size_;
  AdPosition position_;
};

class InterstitialAd final : public AdHandle {
 public:
  InterstitialAd(AdBackend& backend, std::string adUnitId);
  void show();
};

class RewardedAd final : public AdHandle {
 public:
  RewardedAd(AdBackend& backend, std::string adUnitId);
  void show();

  Delegate<const AdError&> OnAdFailedToShow;
  Delegate<const Reward&> OnUserEarnedReward;
};

// The advertising network client as the game sees it. A device build puts the vendor client
// behind it; here it is the local ad service.
class AdClient {
 public:
  virtual ~AdClient() = default;

  // iOS only: pause the app while a full-screen ad shows.
  virtual void setiOSAppPauseOnBackground(bool pause) = 0;
  virtual void setRequestConfiguration(const RequestConfiguration& configuration) = 0;
  virtual RequestConfiguration requestConfiguration() const = 0;
  // done runs on the client's own thread, not the main thread.
  virtual void initialize(std::function<void(const InitializationStatus&)> done) = 0;
  // Actions queued here run on the main thread during the next frame.
  virtual MainThreadQueue& mainThread() = 0;

  virtual AdSize anchoredAdaptiveBannerSize(ScreenOrientation orientation, int width) const = 0;
  virtual std::shared_ptr<BannerView> createBanner(const std::string& adUnitId, AdSize size, AdPosition position) = 0;
  virtual std::shared_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) = 0;
  virtual std::shared_ptr<RewardedAd> createRewardedAd(const std::string& adUnitId) = 0;

  // The advertising account's unit identifiers (configuration, not code).
  virtual std::string adUnitId(AdFormat format) const = 0;
};

// What a network implementation does for the handles.
class AdBackend {
 public:
  virtual ~AdBackend() = default;
  virtual void load(AdHandle& ad, const AdRequest& request) = 0;
  virtual bool isLoaded(const AdHandle& ad) const = 0;
  virtual void show(AdHandle& ad) = 0;
  virtual void hide(AdHandle& ad) = 0;
  virtual void release(AdHandle& ad) = 0;

 protected:
  // Handles learn their id when the backend takes them.
  static void assignId(AdHandle& ad, uint64_t id) { ad.id_ = id; }
  // A handle that outlives its backend does nothing from then on.
  static void detach(AdHandle& ad) { ad.backend_ = nullptr; }
};

const char* adFormatName(AdFormat format);

}  // namespace platform
