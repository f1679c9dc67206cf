/*
 * Tests the ad controller against the local ad service, from loading ads to paying for watched
 * videos. The AdsSession fixture starts the service and then the menu scene, which holds the
 * controller; a test may load Main afterwards and keep using the same controller. Time is stepped
 * in frames, so the short lengths in quickConfig decide which state an ad is in at each check. The
 * two tables cover the places where a video earns coins, each with a finished video, ads switched
 * off and a video closed early.
 */
#include <gtest/gtest.h>

#include "flow/LevelCompleteControl.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "services/ads_session.h"
#include "shop/ShopManager.h"

namespace game::testing {
namespace {

using platform::AdState;

// Looks the ad up by id in the service's own list. A null handle or an ad the service does not
// list also gives New, so that answer alone does not prove that an ad exists.
AdState stateOf(const platform::LocalAdService& service, const platform::AdHandle* ad) {
  for (const auto& info : service.ads()) {
    if (ad && info.id == ad->id()) return info.state;
  }
  return AdState::New;
}

// Gives the controller tests their own suite name; the set-up is all in AdsSession.
class Controller : public AdsSession {};

TEST_F(Controller, StartsTheClientOnceAndKeepsAHiddenBannerAndTwoFullScreenAdsLoaded) {
  startAds();
  startInMenu();
  EXPECT_TRUE(service->pauseOnBackground());
  EXPECT_EQ(service->requestConfiguration().tagForChildDirectedTreatment,
            platform::TagForChildDirectedTreatment::Unspecified);
  EXPECT_EQ(stateOf(*service, ads().bannerView.get()), AdState::Loaded);
  EXPECT_EQ(service->visibleBanner(), nullptr) << "loaded but hidden";
  EXPECT_TRUE(ads().interstitial->isLoaded());
  EXPECT_TRUE(ads().rewardedAd->isLoaded());
  EXPECT_EQ(ads().bannerView->size().height, 54) << "the adaptive height of a 360 dp wide portrait screen";
  // One request each for the banner, the interstitial and the rewarded video.
  EXPECT_EQ(service->requests().size(), 3u);
  EXPECT_TRUE(h.world.survivesSceneLoads(ads().gameObject()));
}

TEST_F(Controller, AClosedInterstitialIsReplacedAtOnceAndShowingBeforeItLoadsOnlyLogs) {
  startAds();
  startInMenu();
  // Keeping this copy holds the old ad alive, so its address cannot be reused and a different
  // pointer really means a new ad.
  const auto first = ads().interstitial;
  ads().ShowInterstitial();
  // The interstitial runs 2.0 s and a load takes 0.25 s. At 2.1 s the ad has closed about 0.1 s
  // ago, so its replacement is still loading; the 0.5 s further down is enough to finish it.
  seconds(2.1f);  // its length, then the close
  ASSERT_NE(ads().interstitial, first);
  EXPECT_EQ(stateOf(*service, ads().interstitial.get()), AdState::Loading) << "the next one loads at once";
  ads().ShowInterstitial();
  EXPECT_EQ(logged("Google Ads: Interstitial is not ready yet."), 1);
  EXPECT_EQ(service->fullScreenAd(), nullptr);
  seconds(0.5f);
  EXPECT_TRUE(ads().interstitial->isLoaded());
}

TEST_F(Controller, AFailedLoadIsNotRetried) {
  auto config = quickConfig();
  // With a fill rate of zero all three loads fail. Five seconds is many times the 0.25 s latency,
  // so a retry would show up as a fourth request.
  config.fillRate = 0.0f;
  startAds(config);
  startInMenu();
  seconds(5.0f);
  EXPECT_EQ(service->requests().size(), 3u);
  EXPECT_EQ(stateOf(*service, ads().interstitial.get()), AdState::FailedToLoad);
  ads().ShowRewardedAd();
  EXPECT_EQ(logged("Not Create And Load RewardedAd"), 1);
  EXPECT_EQ(loggedContaining("failed to load: No fill"), 3);
}

TEST_F(Controller, ALaterControllerSurvivesTooButDoesNotBecomeTheInstance) {
  startAds();
  startInMenu();
  GoogleAdsController* first = GoogleAdsController::statics(h.world).instance;
  // Loading the menu again brings a second controller while the first is still there. Both stay,
  // but code that goes through the instance keeps reaching the first one with its loaded ads.
  h.load("MainMenu");
  h.step(60);
  const auto all = h.world.findComponents<GoogleAdsController>();
  EXPECT_EQ(all.size(), 2u);
  EXPECT_EQ(GoogleAdsController::statics(h.world).instance, first);
}

// Shows the video directly, without the button that marks it as an X3COIN request. The reward is
// logged as earned, yet the tripling event must stay silent.
TEST_F(Controller, AWatchedVideoPaysNothingUnlessItWasAskedForTheTripledReward) {
  startAds();
  startInMenu();
  int paid = 0;
  GoogleAdsController::statics(h.world).onRewardX3Coin.add(&paid, [&] { ++paid; });
  ads().ShowRewardedAd();
  // Covers the 3.0 s video and the 0.25 s load of the next one.
  seconds(3.5f);
  EXPECT_EQ(loggedContaining("reward earned"), 1);
  EXPECT_EQ(paid, 0);
  EXPECT_TRUE(ads().rewardedAd->isLoaded()) << "a fresh video after the close";
}

// The x3 button on the level-complete screen of the real game scene, 37 runners at the end.
struct X3Case {
  const char* name;
  const char* ads;  // --ads override
  bool closeEarly;
  int coinsAfter;  // stored balance, from 1000
  bool buttonLeft;
  // The reward for this run, not the balance: 385 on screen goes with 1385 in the store.
  const char* totalShown;
  const char* buttonSays;
  // GoogleTest finds this by argument lookup and prints the case name in place of the raw bytes.
  friend void PrintTo(const X3Case& c, std::ostream* os) { *os << c.name; }
};

class X3 : public AdsSession, public ::testing::WithParamInterface<X3Case> {};

TEST_P(X3, TriplesTheRewardOnlyForAVideoWatchedToTheEnd) {
  startAds(quickConfig(GetParam().ads));
  h.store.setInt("COINS", 1000);
  startInMenu();
  h.load("Main");
  h.step();
  ConstanceGame::of(h.world).CURRENT_PLAYER = 37;
  h.key(platform::Key::C);
  h.step(3);
  auto* control = LevelCompleteControl::statics(h.world).instance;
  ASSERT_NE(control, nullptr);
  // The plain reward of 385 is stored on top of the 1000 before any video is asked for, so the
  // video adds to it and does not replace it.
  ASSERT_EQ(h.store.getInt("COINS", 0), 1385);

  control->PressX3Coin_VideoAds();
  EXPECT_EQ(ads().currentTYPEREWARDVIDEO, TYPEREWARDVIDEO::X3COIN);
  if (GetParam().closeEarly) {
    // One second into a three-second video it may be closed, but the reward is not yet earned.
    seconds(1.0f);
    ASSERT_TRUE(service->canClose());
    service->closeFullScreen();
  }
  seconds(4.0f);
  EXPECT_EQ(h.store.getInt("COINS", 0), GetParam().coinsAfter);
  EXPECT_EQ(control->X3Coin_Btn->activeSelf(), GetParam().buttonLeft);
  EXPECT_EQ(control->TotalCoin_Txt->text, GetParam().totalShown);
  EXPECT_EQ(control->X3Coin_Btn->findChild("Label")->getComponent<platform::Text>()->text, GetParam().buttonSays);
  EXPECT_EQ(logged("Not Create And Load RewardedAd"), std::string(GetParam().ads) == "off" ? 1 : 0);
  // Waits once more to catch a second payment that arrives late.
  seconds(4.0f);
  EXPECT_EQ(h.store.getInt("COINS", 0), GetParam().coinsAfter) << "paid once";
}

// A finished video adds twice the 385 already paid: 1385 + 770 = 2155 stored, and 3 x 385 = 1 155
// on screen. In the other two rows the button stays, and only the one with ads off changes its
// label.
INSTANTIATE_TEST_SUITE_P(Table, X3,
                         ::testing::Values(X3Case{"filled", "fill=1", false, 1385 + 770, false, "1 155", "x3 COINS"},
                                           X3Case{"off", "off", false, 1385, true, "385", "No video right now"},
                                           X3Case{"closedEarly", "fill=1", true, 1385, true, "385", "x3 COINS"}));

struct ShopVideoCase {
  const char* name;
  const char* ads;
  bool closeEarly;
  int coinsAfter;  // from 300
  const char* message;
  friend void PrintTo(const ShopVideoCase& c, std::ostream* os) { *os << c.name; }
};

class ShopVideo : public AdsSession, public ::testing::WithParamInterface<ShopVideoCase> {};

// The item shop's video button pays its amount for a video watched to the end, and says why
// when it pays nothing.
TEST_P(ShopVideo, PaysItsAmountOnlyForAFinishedVideo) {
  startAds(quickConfig(GetParam().ads));
  h.store.setInt("COINS", 300);
  startInMenu();
  h.load("Main");
  h.step(2);
  const auto at = h.component<platform::RectTransform>("Canvas/Menu/ItemsButton")->worldRect().center();
  // Opens the shop by a real touch on the button's centre, with press and release in separate
  // frames.
  h.touchDown(at.x, at.y);
  h.step(1);
  h.touchUp(at.x, at.y);
  h.step(2);
  auto* shop = h.component<Corvane::ShopManager>("Canvas/ItemShop");
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(h.component<platform::Text>("Canvas/ItemShop/Coins/Text")->text, "300") << "the balance shows";
  ASSERT_NE(shop->messageText, nullptr);
  std::string said;
  shop->RewardVideoButtonCallback();
  // The message may be hidden again before the test ends, so its text is sampled at each stage
  // while it is active and the last one seen is kept.
  if (shop->messageText->gameObject().activeSelf()) said = shop->messageText->text;
  if (GetParam().closeEarly) {
    seconds(1.0f);
    ASSERT_TRUE(service->canClose());
    service->closeFullScreen();
    h.step(2);
    if (shop->messageText->gameObject().activeSelf()) said = shop->messageText->text;
  }
  seconds(4.0f);
  if (shop->messageText->gameObject().activeSelf()) said = shop->messageText->text;
  EXPECT_EQ(h.store.getInt("COINS", 0), GetParam().coinsAfter);
  EXPECT_EQ(said, GetParam().message);
  EXPECT_EQ(h.component<platform::Text>("Canvas/ItemShop/Coins/Text")->text, std::to_string(GetParam().coinsAfter));
  seconds(4.0f);
  EXPECT_EQ(h.store.getInt("COINS", 0), GetParam().coinsAfter) << "paid once";
}

INSTANTIATE_TEST_SUITE_P(Table, ShopVideo,
                         ::testing::Values(ShopVideoCase{"filled", "fill=1", false, 400, "+100 coins!"},
                                           ShopVideoCase{"off", "off", false, 300, "No video right now"},
                                           ShopVideoCase{"skipped", "fill=1", true, 300,
                                                         "Watch the video to the end for the coins"}));

TEST_F(Controller, TheBannerShownAtALevelEndIsHiddenByTheNextLevelButton) {
  startAds();
  startInMenu();
  h.load("Main");
  h.step();
  h.key(platform::Key::C);
  seconds(2.2f);
  EXPECT_EQ(logged("Show Full ads"), 1);
  ASSERT_NE(service->visibleBanner(), nullptr);
  ASSERT_NE(service->fullScreenAd(), nullptr) << "the interstitial of the first level end";
  // Longer than the 2.0 s interstitial, which closes itself and leaves the banner to be looked up
  // in the overlay.
  seconds(2.5f);
  ASSERT_NE(h.world.find("AdsOverlay/AdBanner"), nullptr);
  Corvane::UIManager::statics(h.world).instance->NextLevelButtonCallback();
  h.step();
  EXPECT_EQ(service->visibleBanner(), nullptr);
}

}  // namespace
}  // namespace game::testing
