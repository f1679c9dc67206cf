/*
 * Flies coins across the level-complete screen while the shown balance counts towards the stored
 * one. onStart builds a fixed set of hidden coins that every flight reuses. onUpdate compares the
 * store with target_ and calls Launch when they differ; Fly then moves the coins frame by frame
 * and calls Show at each landing. shown_ is what the label has reached, target_ what the current
 * flight leads to.
 */
#include "flow/CoinTally.h"

#include <algorithm>

#include <cmath>

#include "platform/core/Services.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/store/Store.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TweenSystem.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "run/UIManager.h"
#include "run/Utils.h"

namespace game {

namespace {
int storedCoins(platform::World& world) { return platform::Services::of(world).store().getInt("COINS", 0); }
}  // namespace

void CoinTally::onStart() {
  // Both start at the stored balance, so coins owned beforehand do not set off a flight.
  shown_ = target_ = storedCoins(world());
  platform::RectTransform* parent = gameObject().getComponent<platform::RectTransform>();
  for (int i = 0; i < coins; ++i) {
    platform::GameObject* o = world().createObject("FlyingCoin", &gameObject());
    auto* rect = o->addComponent<platform::RectTransform>();
    // LocalOf gives points relative to the parent's pivot, so the coins are anchored there.
    rect->anchorMin = rect->anchorMax = parent ? parent->pivot : platform::Vec2(0.5f);
    rect->sizeDelta = coinSize;
    auto* image = o->addComponent<platform::Image>();
    image->sprite = coinSprite;
    image->color = coinColor;
    // Keeps the flying coins from catching taps meant for what lies beneath them.
    image->raycastTarget = false;
    o->setActive(false);
    coins_.push_back({o, rect});
  }
}

void CoinTally::onUpdate() {
  // A balance changed before the level is complete waits here and flies once it is.
  if (!Corvane::UIManager::IsLevelComplete(world())) return;
  // A balance stored during a flight is noticed after it ends and starts another flight from the
  // value then shown.
  if (isFlying()) {
    Fly(world().time().deltaTime);
  } else if (const int stored = storedCoins(world()); stored != target_) {
    Launch(stored);
  }
}

void CoinTally::Launch(int target) {
  startValue_ = shown_;
  target_ = target;
  landed_ = 0;
  flight_ = 0.0f;
  // Both ends are measured at each launch, so they follow any layout change since the last one.
  start_ = LocalOf(from);
  end_ = LocalOf(to);
  for (Coin& c : coins_) c.landed = false;
  // With no coins there are no landings to count up the label, so it is set at once.
  if (coins_.empty()) Show(target_);
}

// A point of another element in this screen's units, relative to its pivot.
platform::Vec2 CoinTally::LocalOf(const platform::RectTransform* rect) const {
  auto* own = gameObject().getComponent<platform::RectTransform>();
  if (!rect || !own) return platform::Vec2(0.0f);
  return own->screenToLocal(rect->screenCentre());
}

void CoinTally::Fly(float dt) {
  flight_ += dt;
  const float flown = flight_ - startDelay;
  for (size_t i = 0; i < coins_.size(); ++i) {
    Coin& c = coins_[i];
    if (c.landed || !c.object) continue;
    // Coin i leaves at startDelay + i * stagger. With a stagger of 0.1 and flySeconds of 0.5, coin
    // 3 leaves 0.3 s after the delay and lands at 0.8 s. Below zero it is still waiting and stays
    // hidden.
    const float t = (flown - stagger * float(i)) / std::max(flySeconds, 0.01f);
    if (t < 0.0f) continue;
    if (t >= 1.0f) {
      c.landed = true;
      c.object->setActive(false);
      // Counted before Show, so the last coin brings the whole difference. From 100 to 150 with 8
      // coins, the third landing shows 100 + 50 * 3 / 8 = 118 and the eighth 150. The product is
      // taken in long long because it could overflow an int.
      ++landed_;
      // Whole steps for each coin; the last one lands on the stored balance exactly.
      Show(startValue_ + int((long long)(target_ - startValue_) * landed_ / int(coins_.size())));
      continue;
    }
    if (!c.object->activeSelf()) c.object->setActive(true);
    // The ease moves the coin along the straight line, while the sine, zero at both ends, lifts it
    // by arcHeight midway and swells it to 1.4 times its size there.
    const float along = platform::evaluate(platform::Ease::InOutQuad, t);
    c.rect->anchoredPosition =
        glm::mix(start_, end_, along) + platform::Vec2(0.0f, arcHeight * std::sin(3.14159265f * t));
    c.object->setLocalScale(platform::Vec3(1.0f + 0.4f * std::sin(3.14159265f * t)));
  }
  if (landed_ >= int(coins_.size())) flight_ = -1.0f;
}

void CoinTally::Show(int balance) {
  // Kept even without a label, since the next Launch counts from it.
  shown_ = balance;
  if (!balanceText) return;
  balanceText->text = Corvane::Utils::FormatAmountString(balance);
  // The label bumps with each coin that lands.
  balanceText->gameObject().setLocalScale(platform::Vec3(1.18f));
  if (world().system<platform::TweenSystem>())
    platform::tweenScale(balanceText->gameObject(), platform::Vec3(1.0f), 0.12f);
}

PLATFORM_REGISTER_COMPONENT(CoinTally) {
  t.field("balanceText", &CoinTally::balanceText);
  t.field("from", &CoinTally::from);
  t.field("to", &CoinTally::to);
  t.field("coins", &CoinTally::coins);
  t.field("startDelay", &CoinTally::startDelay);
  t.field("stagger", &CoinTally::stagger);
  t.field("flySeconds", &CoinTally::flySeconds);
  t.field("arcHeight", &CoinTally::arcHeight);
  t.field("coinSize", &CoinTally::coinSize);
  t.field("coinSprite", &CoinTally::coinSprite);
  t.field("coinColor", &CoinTally::coinColor);
  t.method("shownBalance", &CoinTally::shownBalance);
  t.method("isFlying", &CoinTally::isFlying);
  t.check([](const CoinTally& c) -> std::string {
    if (c.coins < 0 || c.coins > 100) return "coins must be 0 to 100";
    return c.flySeconds <= 0.0f ? "flySeconds must be above 0" : "";
  });
}

}  // namespace game
