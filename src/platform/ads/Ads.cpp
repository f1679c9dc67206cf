/*
 * Forwards the calls on an ad handle to its AdBackend for as long as backend_ is set. Once
 * destroy() or the backend's detach() has cleared that pointer, load and show requests do nothing
 * and isLoaded() is false, so callers need no check of their own.
 */
#include "platform/ads/Ads.h"

namespace platform {

bool AdRequest::nonPersonalized() const {
  auto it = extras.find(kNonPersonalizedExtra);
  // Only the exact value "1" counts: "true" or a missing key leaves the request personalised.
  return it != extras.end() && it->second == "1";
}

const char* adFormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded video";
  }
  return "ad";
}

AdHandle::AdHandle(AdBackend& backend, AdFormat format, std::string adUnitId)
    : backend_(&backend), format_(format), adUnitId_(std::move(adUnitId)) {}

AdHandle::~AdHandle() { destroy(); }

void AdHandle::loadAd(const AdRequest& request) {
  if (backend_) backend_->load(*this, request);
}

bool AdHandle::isLoaded() const { return backend_ && backend_->isLoaded(*this); }

void AdHandle::destroy() {
  if (!backend_) return;
  AdBackend* backend = backend_;
  // Cleared before release() so that a second destroy(), such as the destructor's after an
  // explicit call, returns early and the backend releases the handle once.
  backend_ = nullptr;
  backend->release(*this);
}

BannerView::BannerView(AdBackend& backend, std::string adUnitId, AdSize size, AdPosition position)
    : AdHandle(backend, AdFormat::Banner, std::move(adUnitId)), size_(size), position_(position) {}

void BannerView::show() {
  if (backend_) backend_->show(*this);
}

void BannerView::hide() {
  if (backend_) backend_->hide(*this);
}

InterstitialAd::InterstitialAd(AdBackend& backend, std::string adUnitId)
    : AdHandle(backend, AdFormat::Interstitial, std::move(adUnitId)) {}

void InterstitialAd::show() {
  if (backend_) backend_->show(*this);
}

RewardedAd::RewardedAd(AdBackend& backend, std::string adUnitId)
    : AdHandle(backend, AdFormat::Rewarded, std::move(adUnitId)) {}

void RewardedAd::show() {
  if (backend_) backend_->show(*this);
}

}  // namespace platform
