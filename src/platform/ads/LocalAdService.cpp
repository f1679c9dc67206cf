/*
 * Plays the ad network on this machine, split between the main thread and a worker. Main-thread
 * calls change the ad slots and queue commands stamped with game time; the worker turns these into
 * pending loads and shows, and a tick answers whatever has come due. Answers go back as reports
 * through mainThread_ and reach the handles' events in deliver(), one update after they were
 * collected. Slots and handles belong to the main thread, the pending lists and random state to
 * the network side, and mutex_ guards the inbox and tick counters between them.
 */
#include "platform/ads/LocalAdService.h"

#include <algorithm>

#include <cmath>

#include "platform/core/Log.h"

namespace platform {

namespace {

constexpr int kErrorInvalidRequest = 1;
constexpr int kErrorNetwork = 2;
constexpr int kErrorNoFill = 3;
constexpr int kErrorNotReady = 4;
constexpr float kDpPerPortraitWidth = 360.0f;

// One SplitMix64 step: the state moves on by a fixed odd constant and the result is a scrambled
// copy of it, so equal seeds give equal sequences.
uint64_t splitmix(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and scales by 2^-53. The result lies
// in [0, 1), so compared with "<" a rate of 0 never hits and a rate of 1 always does.
double unitDraw(uint64_t& state) { return double(splitmix(state) >> 11) * (1.0 / 9007199254740992.0); }

std::string kindOf(const AdRequest& request) { return request.nonPersonalized() ? "non-personalised" : "personalised"; }

}  // namespace

LocalAdService::LocalAdService(AdConfig config, WorkerMode mode) : config_(std::move(config)), rng_(config_.seed) {
  if (mode == WorkerMode::Thread) worker_ = std::thread([this] { work(); });
}

// Stop queues behind earlier commands, so the worker still takes those before it leaves; loads
// that are waiting for their latency get no answer. The join comes first so that no worker code
// runs while the members go away.
LocalAdService::~LocalAdService() {
  if (worker_.joinable()) {
    send(Command{Command::Stop});
    worker_.join();
  }
  // Handles that outlive the service go quiet instead of calling into it.
  for (auto& [id, weak] : handles_) {
    if (auto handle = weak.lock()) detach(*handle);
  }
}

double LocalAdService::now() const { return clock_ ? clock_() : lastUpdate_; }

// At least one pixel each way, because the density derived from these is used as a divisor.
void LocalAdService::setScreen(int widthPixels, int heightPixels) {
  screenWidth_ = std::max(1, widthPixels);
  screenHeight_ = std::max(1, heightPixels);
}

// Uses the shorter side, so turning the device keeps the density: 720x1280 and 1280x720 both give
// 2.
float LocalAdService::pixelsPerDp() const { return float(std::min(screenWidth_, screenHeight_)) / kDpPerPortraitWidth; }

// On a 720x1280 screen at full width the density is 2 and the screen 360x640 dp: ideal 54, cap 96,
// result 360x54. Lying, 1280x720 is 640x360 dp: ideal 51, cap 54, result 640x51. The cap never
// drops below the minimum height, which keeps the bounds given to std::clamp in order.
AdSize LocalAdService::anchoredAdaptiveBannerSize(ScreenOrientation orientation, int width) const {
  const float density = pixelsPerDp();
  const int screenWidthDp = int(std::lround(float(screenWidth_) / density));
  const int screenHeightDp = int(std::lround(float(screenHeight_) / density));
  const int w = width == AdSize::kFullWidth ? screenWidthDp : std::max(1, width);
  // Taller on wider screens, never above 15% of the screen height, within 50..90 (32..90 lying).
  const bool portrait = orientation == ScreenOrientation::Portrait;
  const int ideal = int(std::lround(w * (portrait ? 0.15 : 0.08)));
  const int cap = std::max(portrait ? 50 : 32, int(screenHeightDp * 0.15));
  return AdSize{w, std::clamp(ideal, portrait ? 50 : 32, std::min(90, cap))};
}

std::string LocalAdService::adUnitId(AdFormat format) const {
  switch (format) {
    case AdFormat::Banner: return config_.bannerUnitId;
    case AdFormat::Interstitial: return config_.interstitialUnitId;
    case AdFormat::Rewarded: return config_.rewardedUnitId;
  }
  return "";
}

// Gives a new handle its id and slot. Ids start at 1, leaving 0 for "no ad", and only grow, so the
// order of slots_ is the order of creation. The map keeps a weak reference, otherwise dropping the
// game's last one would not release the ad.
template <class Handle>
std::shared_ptr<Handle> LocalAdService::adopt(std::shared_ptr<Handle> handle, AdSize size, AdPosition position) {
  const uint64_t id = nextId_++;
  assignId(*handle, id);
  AdInfo info;
  info.id = id;
  info.format = handle->format();
  info.adUnitId = handle->adUnitId();
  info.size = size;
  info.position = position;
  slots_[id] = info;
  handles_[id] = handle;
  return handle;
}

std::shared_ptr<BannerView> LocalAdService::createBanner(const std::string& adUnitId, AdSize size,
                                                         AdPosition position) {
  return adopt(std::make_shared<BannerView>(*this, adUnitId, size, position), size, position);
}

std::shared_ptr<InterstitialAd> LocalAdService::createInterstitial(const std::string& adUnitId) {
  return adopt(std::make_shared<InterstitialAd>(*this, adUnitId), AdSize{}, AdPosition::Top);
}

std::shared_ptr<RewardedAd> LocalAdService::createRewardedAd(const std::string& adUnitId) {
  return adopt(std::make_shared<RewardedAd>(*this, adUnitId), AdSize{}, AdPosition::Top);
}

LocalAdService::AdInfo* LocalAdService::slot(uint64_t id) {
  auto it = slots_.find(id);
  return it == slots_.end() ? nullptr : &it->second;
}

void LocalAdService::initialize(std::function<void(const InitializationStatus&)> done) {
  Command c{Command::Init};
  c.time = now();
  c.done = std::move(done);
  send(std::move(c));
}

void LocalAdService::load(AdHandle& ad, const AdRequest& request) {
  AdInfo* info = slot(ad.id());
  if (!info) return;
  info->state = AdState::Loading;
  info->personalized = !request.nonPersonalized();
  info->lastError = {};
  requests_.push_back({ad.format(), ad.adUnitId(), info->personalized, now()});
  Log::info("ads: " + std::string(adFormatName(ad.format())) + " request for " + ad.adUnitId() + ", " +
            kindOf(request));
  Command c{Command::Load, ad.id(), ad.format()};
  // Decided here so that the worker needs no unit ids. An empty id is refused even when the
  // configured one is empty too.
  c.knownUnit = !ad.adUnitId().empty() && ad.adUnitId() == adUnitId(ad.format());
  c.time = now();
  send(c);
}

bool LocalAdService::isLoaded(const AdHandle& ad) const {
  auto it = slots_.find(ad.id());
  return it != slots_.end() && it->second.state == AdState::Loaded;
}

// Showing a banner just clears its hidden flag, so it may be called before the load is answered. A
// full-screen ad that is not loaded gets a failure report if it is rewarded; an interstitial is
// ignored silently.
void LocalAdService::show(AdHandle& ad) {
  AdInfo* info = slot(ad.id());
  if (!info) return;
  if (ad.format() == AdFormat::Banner) {
    if (info->hidden) Log::info("ads: banner " + ad.adUnitId() + " shown");
    info->hidden = false;
    return;
  }
  if (info->state != AdState::Loaded) {
    // The network says why on its own thread, like any other answer.
    if (ad.format() == AdFormat::Rewarded)
      report(Report::FailedToShow, ad.id(), {kErrorNotReady, "The ad is not ready"});
    return;
  }
  if (fullScreenId_ != 0) {
    Log::info("ads: " + std::string(adFormatName(ad.format())) + " not shown: another ad is on the screen");
    return;
  }
  // Claimed at once, not when the worker answers, so a second show in the same frame is already
  // turned away.
  fullScreenId_ = ad.id();
  info->state = AdState::Showing;
  info->openedAt = now();
  Log::info("ads: showing " + std::string(adFormatName(ad.format())) + " " + ad.adUnitId());
  Command c{Command::Show, ad.id(), ad.format()};
  c.time = info->openedAt;
  send(c);
}

void LocalAdService::hide(AdHandle& ad) {
  AdInfo* info = slot(ad.id());
  if (!info || ad.format() != AdFormat::Banner || info->hidden) return;
  info->hidden = true;
  Log::info("ads: banner " + ad.adUnitId() + " hidden");
}

// Once the slot is gone, reports still queued for this id are dropped in deliver(). An ad released
// while on screen disappears without a closed event. A second release finds no slot and does
// nothing.
void LocalAdService::release(AdHandle& ad) {
  if (!slot(ad.id())) return;
  slots_.erase(ad.id());
  handles_.erase(ad.id());
  if (fullScreenId_ == ad.id()) fullScreenId_ = 0;
  send(Command{Command::Release, ad.id(), ad.format()});
}

std::vector<LocalAdService::AdInfo> LocalAdService::ads() const {
  std::vector<AdInfo> out;
  for (const auto& [id, info] : slots_) out.push_back(info);
  return out;
}

const LocalAdService::AdInfo* LocalAdService::fullScreenAd() const {
  auto it = slots_.find(fullScreenId_);
  return it == slots_.end() ? nullptr : &it->second;
}

// Walks from the highest id down. A banner that is loading again does not count until its new
// answer is delivered.
const LocalAdService::AdInfo* LocalAdService::visibleBanner() const {
  // The newest loaded banner that is not hidden draws on top of older ones.
  for (auto it = slots_.rbegin(); it != slots_.rend(); ++it) {
    const AdInfo& info = it->second;
    if (info.format == AdFormat::Banner && info.state == AdState::Loaded && !info.hidden) return &info;
  }
  return nullptr;
}

double LocalAdService::secondsLeft() const {
  const AdInfo* ad = fullScreenAd();
  if (!ad) return 0.0;
  const double length = ad->format == AdFormat::Rewarded ? config_.rewardedSeconds : config_.interstitialSeconds;
  return std::max(0.0, ad->openedAt + length - now());
}

// The null check matters: secondsLeft() is also 0 when no ad is up.
bool LocalAdService::canClose() const {
  const AdInfo* ad = fullScreenAd();
  return ad && (ad->format == AdFormat::Rewarded || secondsLeft() <= 0.0);
}

// The ad stays on screen until the Closed report is delivered. Pressing again before then sends
// another Close, which closeShow() ignores because the show is already gone.
void LocalAdService::closeFullScreen() {
  if (!canClose()) return;
  Command c{Command::Close, fullScreenId_, fullScreenAd()->format};
  c.time = now();
  send(c);
}

// Needs no worker: both reports go straight to the queue and arrive in this order on a later
// update.
void LocalAdService::clickBanner() {
  const AdInfo* banner = visibleBanner();
  if (!banner) return;
  report(Report::Opening, banner->id);
  report(Report::Closed, banner->id);
}

void LocalAdService::update(double gameTime) {
  lastUpdate_ = gameTime;
  // What was posted up to the last tick's answer is delivered now. The worker also answers
  // commands between ticks, as soon as it gets to them; delivering whatever had come by now
  // would hand a report to a frame that depends on the machine's load.
  readyForNextUpdate_.runPending();
  if (!worker_.joinable()) {
    stepInline(gameTime);
  } else {
    std::unique_lock lock(mutex_);
    // A tick is skipped when no command was sent and nothing is pending, so idle frames do not
    // wait for the worker. workerBusy_ keeps ticks coming while a load or show runs towards its
    // time.
    if (sentSinceTick_ || workerBusy_) {
      sentSinceTick_ = false;
      Command tick{Command::Tick};
      tick.time = gameTime;
      inbox_.push_back(tick);
      const uint64_t ticket = ++sentTicks_;
      wake_.notify_one();
      // Waiting releases mutex_, which the worker needs to take the tick and to raise
      // answeredTicks_.
      answered_.wait(lock, [&] { return answeredTicks_ >= ticket; });
    }
  }
  // A load sent after update N is ticked in update N+1 at the earliest, and its report is moved
  // here and delivered in N+2, however early the worker posted it.
  mainThread_.moveTo(readyForNextUpdate_);
}

// The inbox is swapped out so that the commands run without mutex_, which the Tick case takes
// itself. Commands sent by a callback meanwhile wait for the next update.
void LocalAdService::stepInline(double gameTime) {
  std::deque<Command> commands;
  {
    std::lock_guard lock(mutex_);
    commands.swap(inbox_);
    sentSinceTick_ = false;
  }
  Command tick{Command::Tick};
  tick.time = gameTime;
  commands.push_back(tick);
  for (Command& c : commands) handle(c);
}

void LocalAdService::send(Command command) {
  std::lock_guard lock(mutex_);
  inbox_.push_back(std::move(command));
  sentSinceTick_ = true;
  wake_.notify_one();
}

// The worker: takes commands in order, and at each tick answers what has come due by then.
void LocalAdService::work() {
  for (;;) {
    Command c;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return !inbox_.empty(); });
      c = std::move(inbox_.front());
      inbox_.pop_front();
    }
    if (!handle(c)) return;
  }
}

bool LocalAdService::handle(Command& c) {
  switch (c.kind) {
    case Command::Stop: return false;
    case Command::Init: inits_.push_back({c.time + config_.loadLatency, std::move(c.done)}); break;
    case Command::Load:
      if (!c.knownUnit) {
        report(Report::FailedToLoad, c.id, {kErrorInvalidRequest, "Invalid ad unit"});
      } else {
        loads_.push_back({c.id, c.time + config_.loadLatency});
      }
      break;
    case Command::Show: {
      report(Report::Opening, c.id);
      const float length = c.format == AdFormat::Rewarded ? config_.rewardedSeconds : config_.interstitialSeconds;
      shows_.push_back({c.id, c.format, c.time + length});
      break;
    }
    case Command::Close: closeShow(c.id, c.time); break;
    case Command::Release:
      std::erase_if(loads_, [&](const PendingLoad& l) { return l.id == c.id; });
      std::erase_if(shows_, [&](const Showing& s) { return s.id == c.id; });
      break;
    case Command::Tick: {
      // Runs before the lock is taken, since it calls completion callbacks and mutex_ is not
      // recursive.
      answerDue(c.time);
      std::lock_guard lock(mutex_);
      // A show that has ended but waits for the player's close is not busy; the Close command
      // itself will bring the next tick.
      workerBusy_ = !inits_.empty() || !loads_.empty() ||
                    std::any_of(shows_.begin(), shows_.end(), [](const Showing& s) { return !s.ended; });
      answeredTicks_ = sentTicks_;
      answered_.notify_all();
      break;
    }
  }
  return true;
}

void LocalAdService::answerDue(double time) {
  for (size_t i = 0; i < inits_.size();) {
    if (inits_[i].due > time) {
      ++i;
      continue;
    }
    auto done = std::move(inits_[i].done);
    // Removed before its callback runs; the index stays put because the next entry moves into this
    // place.
    inits_.erase(inits_.begin() + long(i));
    report(Report::Initialized, 0);
    // Like a device client, the completion runs on the network's thread.
    InitializationStatus status;
    status.adapters["local"] = true;
    if (done) done(status);
  }
  for (size_t i = 0; i < loads_.size();) {
    if (loads_[i].due > time) {
      ++i;
      continue;
    }
    const uint64_t id = loads_[i].id;
    loads_.erase(loads_.begin() + long(i));
    // Both numbers are drawn whatever the outcome, so each answered load uses exactly two and
    // later results do not shift. With a failure rate of 0.1 and a fill rate of 0.8, draws of 0.05
    // and 0.3 give a network error, 0.5 and 0.9 no fill.
    const double failure = unitDraw(rng_);
    const double fill = unitDraw(rng_);
    if (failure < config_.failureRate) {
      report(Report::FailedToLoad, id, {kErrorNetwork, "Network error"});
    } else if (fill < config_.fillRate) {
      report(Report::Loaded, id);
    } else {
      report(Report::FailedToLoad, id, {kErrorNoFill, "No fill"});
    }
  }
  for (size_t i = 0; i < shows_.size();) {
    Showing& s = shows_[i];
    if (s.end > time) {
      ++i;
      continue;
    }
    // The entry can outlive its end while it waits for a close, and this flag keeps later ticks
    // from paying again.
    if (!s.ended) {
      s.ended = true;
      if (s.format == AdFormat::Rewarded) report(Report::EarnedReward, s.id);
    }
    if (config_.autoClose) {
      report(Report::Closed, s.id);
      shows_.erase(shows_.begin() + long(i));
    } else {
      ++i;
    }
  }
}

// Commands run before the frame's tick, so a close may arrive before the end was noticed. If a
// video ends at 40.0, the last tick was at 39.9 and the close comes at 40.1, the reward is
// reported here, ahead of Closed.
void LocalAdService::closeShow(uint64_t id, double time) {
  auto it = std::find_if(shows_.begin(), shows_.end(), [&](const Showing& s) { return s.id == id; });
  if (it == shows_.end()) return;
  // Watched to the end pays even when the close comes in the same instant.
  if (it->format == AdFormat::Rewarded && !it->ended && time >= it->end) report(Report::EarnedReward, id);
  report(Report::Closed, id);
  shows_.erase(it);
}

// Called from both threads; posting keeps slots and listeners on the main thread.
void LocalAdService::report(Report what, uint64_t id, AdError error) {
  mainThread_.post([this, what, id, error = std::move(error)] { deliver(what, id, error); });
}

void LocalAdService::deliver(Report what, uint64_t id, const AdError& error) {
  if (what == Report::Initialized) {
    initialized_ = true;
    Log::info("ads: client ready");
    return;
  }
  AdInfo* info = slot(id);
  auto found = handles_.find(id);
  if (!info || found == handles_.end()) return;  // released meanwhile
  // Held for the call: a listener may drop the game's last reference (a reload after a close).
  std::shared_ptr<AdHandle> handle = found->second.lock();
  if (!handle) return;
  const std::string name = std::string(adFormatName(info->format)) + " " + info->adUnitId;
  // The slot is updated before the event is raised, so a listener already sees the new state. It
  // may also release the ad and erase the slot, so info must not be read after an invoke.
  switch (what) {
    case Report::Loaded:
      info->state = AdState::Loaded;
      Log::info("ads: " + name + " loaded");
      handle->OnAdLoaded.invoke();
      break;
    case Report::FailedToLoad:
      info->state = AdState::FailedToLoad;
      info->lastError = error;
      Log::info("ads: " + name + " failed to load: " + error.message);
      handle->OnAdFailedToLoad.invoke(error);
      break;
    case Report::Opening: handle->OnAdOpening.invoke(); break;
    case Report::FailedToShow:
      info->lastError = error;
      Log::info("ads: " + name + " failed to show: " + error.message);
      if (auto* rewarded = dynamic_cast<RewardedAd*>(handle.get())) rewarded->OnAdFailedToShow.invoke(error);
      break;
    case Report::EarnedReward:
      info->rewardEarned = true;
      Log::info("ads: " + name + " watched to the end, reward earned");
      if (auto* rewarded = dynamic_cast<RewardedAd*>(handle.get()))
        rewarded->OnUserEarnedReward.invoke(Reward{"coins", 1.0});
      break;
    case Report::Closed:
      // A banner's tap also ends in Closed, but the banner stays loaded and visible. For the
      // others the screen is freed before OnAdClosed, so a listener can show the next ad.
      if (info->format != AdFormat::Banner) {
        info->state = AdState::Closed;
        if (fullScreenId_ == id) fullScreenId_ = 0;
        Log::info("ads: " + name + " closed" +
                  (info->format == AdFormat::Rewarded && !info->rewardEarned ? " early, no reward" : ""));
      }
      handle->OnAdClosed.invoke();
      break;
    case Report::Initialized: break;
  }
}

}  // namespace platform
