/*
 * Pays and shows the level reward, then runs the timed coin flight and the optional tripling.
 * onStart works out the total, stores it and sets the runners' coins flying; onUpdate counts the
 * flight time and ends it. A press on the video button goes to the ads controller, whose reward
 * delegate later calls back through the world's shared instance pointer. totalCoin keeps the
 * single reward throughout, because the tripling is computed from it.
 */
#include "flow/LevelCompleteControl.h"

#include <algorithm>

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Services.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/store/Store.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "run/Coins.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "run/Utils.h"
#include "services/GoogleAdsController.h"
#include "squad/Runner.h"

namespace game {

PLATFORM_REGISTER_COMPONENT(LevelCompleteControl) {
  t.field("tranformCoinWin", &LevelCompleteControl::tranformCoinWin);
  t.field("ParentRunner", &LevelCompleteControl::ParentRunner);
  t.field("listRunner", &LevelCompleteControl::listRunner);
  t.field("Coins_Txt", &LevelCompleteControl::Coins_Txt);
  t.field("BonusCoin_Txt", &LevelCompleteControl::BonusCoin_Txt);
  t.field("TotalCoin_Txt", &LevelCompleteControl::TotalCoin_Txt);
  t.field("X3Coin_Btn", &LevelCompleteControl::X3Coin_Btn);
  t.field("tripledMark", &LevelCompleteControl::tripledMark);
  t.field("totalCoin", &LevelCompleteControl::totalCoin);
  t.field("isFly", &LevelCompleteControl::isFly);
  t.field("timerFly", &LevelCompleteControl::timerFly);
  t.field("MaxTimerFly", &LevelCompleteControl::MaxTimerFly);
  t.method("PressX3Coin_VideoAds", &LevelCompleteControl::PressX3Coin_VideoAds);
  t.method("RewardX3Coin_VideoAds", &LevelCompleteControl::RewardX3Coin_VideoAds);
  // onStart and the flight methods dereference these two without a null test, so the check makes
  // them mandatory. The labels, the button and the mark are tested where they are used and may
  // stay unset.
  t.check([](const LevelCompleteControl& c) -> std::string {
    return c.tranformCoinWin && c.ParentRunner ? "" : "tranformCoinWin and ParentRunner must be set";
  });
}

namespace {

void setText(platform::Text* label, std::string text) {
  if (label) label->text = std::move(text);
}

// Adds to the stored balance, where a missing key counts as 0. The 64-bit amount makes the sum
// 64-bit too, so it cannot wrap before saturatedCoins brings it back to the stored range.
void addStoredCoins(platform::World& world, int64_t amount) {
  platform::Store& store = platform::Services::of(world).store();
  store.setInt("COINS", Corvane::saturatedCoins(store.getInt("COINS", 0) + amount));
}

}  // namespace

void LevelCompleteControl::onStart() {
  Statics& s = statics(world());
  s.instance = this;
  // One subscription for the screen, whichever control is the instance when the reward comes.
  platform::Delegate<>& reward = GoogleAdsController::statics(world()).onRewardX3Coin;
  // The key is the address of the world's instance slot, not this control, so removing before
  // adding leaves one handler however many screens have started. The handler reads the slot when
  // the reward comes and does nothing if no control is there.
  reward.remove(&s.instance);
  reward.add(&s.instance, [&s] {
    if (s.instance) s.instance->RewardX3Coin_VideoAds();
  });
  // The cast comes before the multiplication so the product is formed in 64 bits. With 79 counted
  // runners the bonus is 79 * 5 = 395 and the total 395 + 200 = 595.
  const int bonus = Corvane::saturatedCoins(int64_t(ConstanceGame::of(world()).CURRENT_PLAYER) * kCoinsPerRunner);
  setText(Coins_Txt, "+ " + std::to_string(kBaseReward));
  setText(BonusCoin_Txt, "+" + Corvane::Utils::FormatAmountString(bonus));
  totalCoin = Corvane::saturatedCoins(int64_t(bonus) + kBaseReward);
  setText(TotalCoin_Txt, Corvane::Utils::FormatAmountString(totalCoin));
  if (tripledMark) tripledMark->setActive(false);
  // The single reward is stored here, before any video, so the tripling later adds just the
  // difference.
  addStoredCoins(world(), totalCoin);
  Corvane::UIManager::endLevelCompleteSave(world());
  StartCoinFlight();
}

void LevelCompleteControl::onDestroyed() {
  Statics& s = statics(world());
  // A later control may already have put itself in the slot; clearing it unconditionally would cut
  // that one off from the reward.
  if (s.instance == this) s.instance = nullptr;
}

// Hands the target position to the runners directly under ParentRunner and raises their flight
// flag. The position is read once, so a target that moves later is not followed.
void LevelCompleteControl::StartCoinFlight() {
  const platform::Vec3 destination = tranformCoinWin->position();
  for (auto* child : ParentRunner->children()) {
    if (auto* runner = child->getComponent<Runner>()) {
      runner->isCoinFlyWin = true;
      runner->posCoinWinRunner = destination;
    }
  }
  isFly = true;
}

// Frame time adds up until it reaches MaxTimerFly, so the flight ends on the first frame at or
// past the limit.
void LevelCompleteControl::onUpdate() {
  if (!isFly) return;
  timerFly += world().time().deltaTime;
  if (timerFly >= MaxTimerFly) EndCoinFlight();
}

// Lowers the flags set by StartCoinFlight and hides the coins. The timer goes back to 0 so that
// another flight would get its full time.
void LevelCompleteControl::EndCoinFlight() {
  for (auto* child : ParentRunner->children()) {
    if (auto* runner = child->getComponent<Runner>()) {
      runner->isCoinFlyWin = false;
      if (runner->CoinFlyWin) runner->CoinFlyWin->setActive(false);
    }
  }
  isFly = false;
  timerFly = 0.0f;
}

void LevelCompleteControl::PressX3Coin_VideoAds() {
  GoogleAdsController* ads = GoogleAdsController::statics(world()).instance;
  if (!ads) return;
  // The reward type is set before the ad is shown, so the controller already knows what this video
  // pays for.
  ads->currentTYPEREWARDVIDEO = TYPEREWARDVIDEO::X3COIN;
  // Readiness is read before the show call, so the message depends on the state at the press and
  // not on what showing changes.
  const bool ready = ads->RewardedAdReady();
  ads->ShowRewardedAd();
  if (!ready) NoVideo();
}

// No video to show: the button says so and greys out, instead of doing nothing at all.
void LevelCompleteControl::NoVideo() {
  if (!X3Coin_Btn) return;
  if (auto* image = X3Coin_Btn->getComponent<platform::Image>())
    image->color = platform::Vec4(0.55f, 0.57f, 0.6f, 1.0f);
  if (auto* button = X3Coin_Btn->getComponent<platform::Button>()) button->interactable = false;
  for (platform::GameObject* child : X3Coin_Btn->children()) {
    if (auto* label = child->getComponent<platform::Text>()) {
      label->text = kNoVideo;
      // Caps the size to help the longer message fit: a 40 label drops to 34, a 28 label stays as
      // it is.
      label->fontSize = std::min(label->fontSize, 34.0f);
    }
  }
}

// Raises the payment to three times totalCoin. With 595 already stored by onStart, another 1190 is
// added and the label shows 1785. The button is hidden so it cannot be pressed again, and the mark
// explains the new total.
void LevelCompleteControl::RewardX3Coin_VideoAds() {
  setText(TotalCoin_Txt, Corvane::Utils::FormatAmountString(Corvane::saturatedCoins(int64_t(totalCoin) * 3)));
  addStoredCoins(world(), int64_t(totalCoin) * 2);
  if (X3Coin_Btn) X3Coin_Btn->setActive(false);
  if (tripledMark) tripledMark->setActive(true);
}

}  // namespace game
