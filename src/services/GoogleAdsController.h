#pragma once
#include <memory>

#include "platform/ads/Ads.h"
#include "platform/core/Component.h"
#include "platform/core/Delegate.h"
#include "platform/core/World.h"

namespace game {

// SHOPCOIN: the item shop's video pays its coins.
enum class TYPEREWARDVIDEO { NONE = 0, X3COIN = 1, SHOPCOIN = 2 };

// The game's one gateway to the advertising network: starts the client once, keeps a hidden
// banner, an interstitial and a rewarded video loaded, shows them when asked, loads a fresh
// full-screen ad after each close (a failed load is not retried) and pays earned rewards.
// Its object survives scene loads.
class GoogleAdsController : public platform::Component {
 public:
  // The design's class-level fields: one set per world, outliving scene loads.
  struct Statics {
    GoogleAdsController* instance = nullptr;
    // Raised when a video asked for the tripled level reward was watched to the end; the
    // level-complete screen pays it.
    // Room for one: the level-complete screen subscribes when it shows, in the middle of play.
    platform::Delegate<> onRewardX3Coin{1};
    // The item shop's video watched to the end, and any rewarded video closed (paid or not).
    platform::Delegate<> onRewardShopCoins{1};
    platform::Delegate<> onRewardedClosed{2};
  };
  static Statics& statics(platform::World& world) { return world.state<Statics>(); }

  std::shared_ptr<platform::BannerView> bannerView;
  std::shared_ptr<platform::InterstitialAd> interstitial;
  std::shared_ptr<platform::RewardedAd> rewardedAd;
  TYPEREWARDVIDEO currentTYPEREWARDVIDEO = TYPEREWARDVIDEO::NONE;

  void RequestBanner();
  void ShowBanner();
  void HideBanner();
  void DestroyBannerAd();
  void RequestInterstitial();
  void ShowInterstitial();
  void DestroyInterstitialAd();
  void CreateAndLoadRewardedAd();
  void ShowRewardedAd();
  // A rewarded video is loaded and would show now.
  bool RewardedAdReady() const;

  void HandleOnAdClosed();
  void HandleRewardedAdClosed();
  void HandleUserEarnedReward(const platform::Reward& reward);

  // Whether the next request asks for personalised ads (the player accepted the consent panel).
  bool PersonalizedAds() const;

  void onCreated() override;
  void onDestroyed() override;

 private:
  void HandleInitCompleteAction(const platform::InitializationStatus& status);
  platform::AdRequest createAdRequest() const;

  platform::AdClient* client_ = nullptr;
};

}  // namespace game
