/*
 * Runs the life of the game's ads, from creating the objects to reporting their events. The client
 * signals the end of initialisation on its own thread, the work is posted to the main thread, and
 * there the first banner, interstitial and rewarded video are requested. After that the two close
 * handlers request a replacement for the full-screen ad that just closed, while the banner stays
 * until it is requested again or destroyed. Each load takes its request from createAdRequest, so
 * the consent state is read afresh each time. Rewards and closes leave through the delegates in
 * the per-world Statics. Without an ad client the request methods return early.
 */
#include "services/GoogleAdsController.h"

#include "platform/core/MainThreadQueue.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Services.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "services/GDPR.h"

namespace game {

void GoogleAdsController::onCreated() {
  Statics& s = statics(world());
  // The first controller keeps the slot: one created while another holds it does not replace it,
  // and onDestroyed clears the slot only when the holder itself goes.
  if (!s.instance) s.instance = this;
  client_ = platform::Services::of(world()).ads();
  if (client_) {
    client_->setiOSAppPauseOnBackground(true);
    // The configuration is handed over before initialize, so it is in place when the completion
    // callback leads to the first ad requests.
    platform::RequestConfiguration configuration;
    configuration.tagForChildDirectedTreatment = platform::TagForChildDirectedTreatment::Unspecified;
    client_->setRequestConfiguration(configuration);
    client_->initialize([this](const platform::InitializationStatus& status) { HandleInitCompleteAction(status); });
  }
  world().dontDestroyOnLoad(&gameObject());
}

void GoogleAdsController::onDestroyed() {
  Statics& s = statics(world());
  if (s.instance == this) s.instance = nullptr;
}

// Runs on the client's thread: only the hand-over to the main thread happens here.
void GoogleAdsController::HandleInitCompleteAction(const platform::InitializationStatus&) {
  // The task holds a Ref instead of this, because the controller may be destroyed before the main
  // thread runs it; get() then yields null and nothing is requested.
  client_->mainThread().post([self = platform::Ref<GoogleAdsController>(this)] {
    GoogleAdsController* c = self.get();
    if (!c) return;
    c->RequestBanner();
    // Hidden straight after its request, so the banner stays out of sight until ShowBanner is
    // called.
    c->bannerView->hide();
    c->RequestInterstitial();
    c->CreateAndLoadRewardedAd();
  });
}

// Consent shapes a request at the moment it is built. An ad requested before the player accepts
// keeps its non-personalised mark, and acceptance counts from the next request on.
platform::AdRequest GoogleAdsController::createAdRequest() const {
  platform::AdRequest request;
  // Until the player has accepted the consent panel only non-personalised ads may be served.
  if (!PersonalizedAds()) request.extras.emplace(platform::AdRequest::kNonPersonalizedExtra, "1");
  return request;
}

bool GoogleAdsController::PersonalizedAds() const { return GDPR::Accepted(world()); }

// The banner's and the interstitial's other events, and the video's loaded, opening and
// failed-to-show, need nothing from the game.
void GoogleAdsController::RequestBanner() {
  if (!client_) return;
  // Destroyed explicitly, since replacing the shared pointer gives up only this reference to the
  // old banner.
  if (bannerView) bannerView->destroy();
  const platform::AdSize size =
      client_->anchoredAdaptiveBannerSize(platform::ScreenOrientation::Portrait, platform::AdSize::kFullWidth);
  bannerView = client_->createBanner(client_->adUnitId(platform::AdFormat::Banner), size, platform::AdPosition::Bottom);
  bannerView->loadAd(createAdRequest());
}

void GoogleAdsController::ShowBanner() {
  if (bannerView) bannerView->show();
}

void GoogleAdsController::HideBanner() {
  if (bannerView) bannerView->hide();
}

void GoogleAdsController::DestroyBannerAd() {
  if (bannerView) bannerView->destroy();
}

void GoogleAdsController::RequestInterstitial() {
  if (!client_) return;
  if (interstitial) interstitial->destroy();
  interstitial = client_->createInterstitial(client_->adUnitId(platform::AdFormat::Interstitial));
  // The subscription belongs to this one ad object, so each new interstitial needs it again, and
  // it is made before loadAd so that no event can come too early.
  interstitial->OnAdClosed.add(this, &GoogleAdsController::HandleOnAdClosed);
  interstitial->loadAd(createAdRequest());
}

void GoogleAdsController::ShowInterstitial() {
  // A call that comes too soon is dropped with a log line: it is not queued and starts no load.
  if (interstitial && interstitial->isLoaded()) {
    interstitial->show();
  } else {
    platform::Log::info("Google Ads: Interstitial is not ready yet.");
  }
}

void GoogleAdsController::DestroyInterstitialAd() {
  if (interstitial) interstitial->destroy();
}

void GoogleAdsController::CreateAndLoadRewardedAd() {
  if (!client_) return;
  // A rewarded ad serves one showing, so each close leads back here for a new object with both
  // handlers attached again.
  rewardedAd = client_->createRewardedAd(client_->adUnitId(platform::AdFormat::Rewarded));
  rewardedAd->OnUserEarnedReward.add(this, &GoogleAdsController::HandleUserEarnedReward);
  rewardedAd->OnAdClosed.add(this, &GoogleAdsController::HandleRewardedAdClosed);
  rewardedAd->loadAd(createAdRequest());
}

void GoogleAdsController::ShowRewardedAd() {
  if (rewardedAd && rewardedAd->isLoaded()) {
    rewardedAd->show();
  } else {
    platform::Log::info("Not Create And Load RewardedAd");
  }
}

void GoogleAdsController::HandleOnAdClosed() { RequestInterstitial(); }

bool GoogleAdsController::RewardedAdReady() const { return rewardedAd && rewardedAd->isLoaded(); }

void GoogleAdsController::HandleRewardedAdClosed() {
  // Listeners hear of the close before the replacement is requested, so during their callbacks
  // rewardedAd still refers to the video that just closed.
  statics(world()).onRewardedClosed.invoke();
  CreateAndLoadRewardedAd();
}

// The reward passed in by the network is ignored: currentTYPEREWARDVIDEO alone picks the delegate,
// so it must be set before the video is shown. With NONE neither delegate is raised.
void GoogleAdsController::HandleUserEarnedReward(const platform::Reward&) {
  // The reward type stays set: a later video pays the same way.
  if (currentTYPEREWARDVIDEO == TYPEREWARDVIDEO::X3COIN) statics(world()).onRewardX3Coin.invoke();
  if (currentTYPEREWARDVIDEO == TYPEREWARDVIDEO::SHOPCOIN) statics(world()).onRewardShopCoins.invoke();
}

// The constant itself is not read; it exists so that its initialiser performs the registration. A
// new enumerator needs its own entry here to have a name.
[[maybe_unused]] static const bool kRewardNames =
    platform::registerEnum<TYPEREWARDVIDEO>({{"NONE", TYPEREWARDVIDEO::NONE},
                                               {"X3COIN", TYPEREWARDVIDEO::X3COIN},
                                               {"SHOPCOIN", TYPEREWARDVIDEO::SHOPCOIN}});

PLATFORM_REGISTER_COMPONENT(GoogleAdsController) {
  t.field("currentTYPEREWARDVIDEO", &GoogleAdsController::currentTYPEREWARDVIDEO);
  t.method("RequestBanner", &GoogleAdsController::RequestBanner);
  t.method("ShowBanner", &GoogleAdsController::ShowBanner);
  t.method("HideBanner", &GoogleAdsController::HideBanner);
  t.method("DestroyBannerAd", &GoogleAdsController::DestroyBannerAd);
  t.method("RequestInterstitial", &GoogleAdsController::RequestInterstitial);
  t.method("ShowInterstitial", &GoogleAdsController::ShowInterstitial);
  t.method("DestroyInterstitialAd", &GoogleAdsController::DestroyInterstitialAd);
  t.method("CreateAndLoadRewardedAd", &GoogleAdsController::CreateAndLoadRewardedAd);
  t.method("ShowRewardedAd", &GoogleAdsController::ShowRewardedAd);
  t.method("HandleOnAdClosed", &GoogleAdsController::HandleOnAdClosed);
  t.method("HandleRewardedAdClosed", &GoogleAdsController::HandleRewardedAdClosed);
  t.method("PersonalizedAds", &GoogleAdsController::PersonalizedAds);
}

PLATFORM_RUN_FIELD(GoogleAdsController, GoogleAdsController::Statics, instance);

}  // namespace game
