/*
 * Draws the ads held by the local ad service as a canvas overlay: a banner strip along the bottom
 * and a full-screen card with a countdown. Each update passes the screen size and game time to the
 * service, builds the overlay if it is not there, then copies the service's state onto it. The
 * service decides what is shown and when a reward is earned; this code keeps only the widgets and
 * what it last wrote to them. Taps go back to the service through the banner and the close and
 * skip buttons.
 */
#include "platform/ads/AdSystem.h"

#include <cmath>
#include <string_view>

#include "platform/ads/LocalAdService.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace platform {

namespace {

const Vec4 kBannerColor{0.97f, 0.97f, 0.93f, 1.0f};
const Vec4 kInk{0.12f, 0.12f, 0.16f, 1.0f};
const Vec4 kBadge{0.98f, 0.75f, 0.1f, 1.0f};
const Vec4 kInterstitialCard{0.55f, 0.25f, 0.85f, 1.0f};
const Vec4 kRewardedCard{0.1f, 0.6f, 0.55f, 1.0f};
const Vec4 kWhite{1.0f};

}  // namespace

AdSystem::AdSystem(World& world, LocalAdService& service) : world_(world), service_(service) {
  // The clock reads world time on each call and holds the world by reference, so the world must
  // outlive its use.
  service_.setClock([&world] { return world.time().time; });
}

GameObject* AdSystem::element(const char* name, GameObject* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 position,
                              Vec2 size) {
  GameObject* o = world_.createObject(name, parent);
  auto* rect = o->addComponent<RectTransform>();
  rect->anchorMin = anchorMin;
  rect->anchorMax = anchorMax;
  rect->anchoredPosition = position;
  rect->sizeDelta = size;
  return o;
}

Image* AdSystem::image(GameObject* object, const char* sprite, Vec4 color, bool raycast) {
  auto* img = object->addComponent<Image>();
  img->sprite = sprite;
  img->color = color;
  img->raycastTarget = raycast;
  return img;
}

Text* AdSystem::text(GameObject* object, float fontSize, Vec4 color, bool bold) {
  auto* t = object->addComponent<Text>();
  t->fontSize = fontSize;
  t->color = color;
  t->bold = bold;
  return t;
}

// Both buttons sit in the top right corner and make the same closeFullScreen call; sync decides
// which one is active. Half the size is added to the 30-unit margin so that a centred button
// clears the edge: at 96 units its centre lies 78 from the corner.
GameObject* AdSystem::closeButton(const char* name, const char* label, Vec2 size) {
  const Vec2 corner(1.0f, 1.0f);
  GameObject* o = element(name, fullScreen_, corner, corner, Vec2(-30.0f, -30.0f) - size * 0.5f, size);
  // A one-character label such as "X" gets the round sprite, a longer one the rounded box.
  image(o, std::string_view(label).size() == 1 ? "circle" : "rounded", Vec4(1.0f, 1.0f, 1.0f, 0.9f), true);
  auto* button = o->addComponent<Button>();
  button->transition = ButtonTransition::Scale;
  button->clicked.add(this, [this] { service_.closeFullScreen(); });
  text(element("Label", o, Vec2(0.0f), Vec2(1.0f), Vec2(0.0f), Vec2(0.0f)), size.y * 0.5f, kInk, true)->text = label;
  return o;
}

// Creates each widget once and stores the ones sync changes later. Banner and full-screen panel
// share one root, so they are rebuilt together if it goes.
void AdSystem::build() {
  const Vec2 fill0(0.0f), fill1(1.0f), centre(0.5f);
  GameObject* root = world_.createObject("AdsOverlay");
  auto* canvas = root->addComponent<Canvas>();
  canvas->sortingOrder = kOverlaySortingOrder;
  root->addComponent<RectTransform>()->stretchToParent();
  // Keeps the overlay across scene loads, so an ad on screen survives a scene change.
  world_.dontDestroyOnLoad(root);
  root_ = Ref<GameObject>(root);

  banner_ = element("AdBanner", root, Vec2(0.0f, 0.0f), Vec2(1.0f, 0.0f), Vec2(0.0f), Vec2(0.0f, 100.0f));
  // With the pivot on the bottom edge, the banner grows upwards when sync sets its height.
  banner_->getComponent<RectTransform>()->pivot = Vec2(0.5f, 0.0f);
  image(banner_, "", kBannerColor, true);
  banner_->addComponent<Button>()->clicked.add(this, [this] { service_.clickBanner(); });
  GameObject* badge =
      element("AdBadge", banner_, Vec2(0.0f, 0.5f), Vec2(0.0f, 0.5f), Vec2(48.0f, 0.0f), Vec2(64.0f, 40.0f));
  image(badge, "rounded", kBadge);
  text(element("Label", badge, fill0, fill1, Vec2(0.0f), Vec2(0.0f)), 24.0f, kInk, true)->text = "Ad";
  GameObject* label = element("AdBannerText", banner_, fill0, fill1, Vec2(40.0f, 0.0f), Vec2(-120.0f, 0.0f));
  bannerText_ = text(label, 26.0f, kInk);
  bannerText_->wrap = false;
  bannerText_->shrinkToFit = true;  // a narrow phone shows the whole line, smaller

  fullScreen_ = element("AdFullScreen", root, fill0, fill1, Vec2(0.0f), Vec2(0.0f));
  // The backdrop is a raycast target, so it catches taps that miss the buttons instead of letting
  // them through to the game.
  image(fullScreen_, "", Vec4(0.03f, 0.03f, 0.06f, 0.94f), true);
  GameObject* card = element("AdCard", fullScreen_, centre, centre, Vec2(0.0f, 40.0f), Vec2(600.0f, 760.0f));
  card_ = image(card, "rounded", kInterstitialCard);
  title_ = text(element("AdTitle", card, Vec2(0.0f, 1.0f), Vec2(1.0f, 1.0f), Vec2(0.0f, -90.0f), Vec2(-40.0f, 100.0f)),
                56.0f, kWhite, true);
  picture_ = element("AdPicture", card, centre, centre, Vec2(0.0f, 60.0f), Vec2(220.0f, 220.0f));
  image(picture_, "star", kBadge);
  body_ = text(element("AdBody", card, centre, centre, Vec2(0.0f, -140.0f), Vec2(520.0f, 140.0f)), 32.0f, kWhite);
  GameObject* bar =
      element("AdProgress", card, Vec2(0.5f, 0.0f), Vec2(0.5f, 0.0f), Vec2(0.0f, 130.0f), Vec2(480.0f, 24.0f));
  image(bar, "rounded", Vec4(0.0f, 0.0f, 0.0f, 0.35f));
  progress_ = image(element("Fill", bar, fill0, fill1, Vec2(0.0f), Vec2(0.0f)), "rounded", kWhite);
  countdown_ =
      text(element("AdCountdown", card, Vec2(0.5f, 0.0f), Vec2(0.5f, 0.0f), Vec2(0.0f, 70.0f), Vec2(520.0f, 60.0f)),
           36.0f, kWhite, true);

  close_ = closeButton("AdClose", "X", Vec2(96.0f, 96.0f));
  skip_ = closeButton("AdSkip", "Skip", Vec2(150.0f, 80.0f));

  // Both start hidden; the sync that follows in the same update shows whichever the service has
  // up.
  banner_->setActive(false);
  fullScreen_->setActive(false);
}

void AdSystem::update(World& world, float) {
  service_.setScreen(world.input().screenWidth(), world.input().screenHeight());
  // The service moves on before sync reads it, so the overlay shows this frame's state. The build
  // has to come before sync, which uses the widget pointers unchecked.
  service_.update(world.time().time);
  if (!root_.get()) build();
  sync();
}

void AdSystem::sync() {
  const auto* banner = service_.visibleBanner();
  const auto* ad = service_.fullScreenAd();
  banner_->setActive(banner != nullptr);
  if (banner) {
    auto* canvas = root_.get()->getComponent<Canvas>();
    // The banner height is in dp, while the layout uses canvas units. For example, 50 dp at 2
    // pixels per dp is 100 pixels, which at a canvas scale of 0.5 is 200 units.
    const float pixels = float(banner->size.height) * service_.pixelsPerDp();
    banner_->getComponent<RectTransform>()->sizeDelta.y = pixels / canvas->scaleFactor();
    if (bannerText_->text.empty()) bannerText_->text = "Test banner - " + banner->adUnitId;
  }
  fullScreen_->setActive(ad != nullptr);
  if (!ad) {
    // Forgetting the id makes the next ad write its texts afresh, even if it starts on the same
    // second.
    shownId_ = 0;
    return;
  }
  const bool rewarded = ad->format == AdFormat::Rewarded;
  const double length = rewarded ? service_.config().rewardedSeconds : service_.config().interstitialSeconds;
  const double left = service_.secondsLeft();
  // Rounded up, so 4.2 seconds left reads as 5 and zero appears only when the time is really up.
  // The bar uses the exact value: with a length of 5 it is then 0.16 full.
  const int seconds = int(std::ceil(left));
  progress_->setFillAmount(float(std::clamp(1.0 - left / length, 0.0, 1.0)));
  // The picture turns slowly, as a stand-in for the advertiser's video.
  picture_->setLocalRotation(glm::angleAxis(float(left) * 0.8f, Vec3(0.0f, 0.0f, 1.0f)));
  // The bar and the picture move every frame, but the texts, colours and buttons below change only
  // with the ad, the whole second or the reward, so other frames stop here.
  if (ad->id == shownId_ && seconds == shownSeconds_ && ad->rewardEarned == shownEarned_) return;
  shownId_ = ad->id;
  shownSeconds_ = seconds;
  shownEarned_ = ad->rewardEarned;
  card_->color = rewarded ? kRewardedCard : kInterstitialCard;
  picture_->getComponent<Image>()->sprite = rewarded ? "coin" : "star";
  title_->text = rewarded ? "Rewarded video" : "Interstitial ad";
  body_->text = rewarded ? "A test video from the local ad service. Watch it to the end for the reward."
                         : "A test ad from the local ad service.";
  if (rewarded) {
    countdown_->text = ad->rewardEarned ? "Reward earned" : "Reward in " + std::to_string(seconds) + " s";
  } else {
    countdown_->text = seconds > 0 ? "Close in " + std::to_string(seconds) + " s" : "Thanks for watching";
  }
  // A rewarded ad is done when the service marks the reward earned, not when the countdown shows
  // zero; until then Skip stands in for the close button. An interstitial has no Skip and offers
  // nothing to press before its time is up.
  const bool done = rewarded ? ad->rewardEarned : seconds <= 0;
  close_->setActive(done);
  skip_->setActive(rewarded && !done);
}

}  // namespace platform
