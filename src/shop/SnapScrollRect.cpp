/*
 * Turns a free scroll view into a paged one that comes to rest on a page. onCreated spreads the
 * pages evenly over the normalised range 0 to 1, and the end of a drag picks one of those points
 * by position or flick direction. MoveToPage then sets index and target and raises lerp, and
 * onUpdate glides the view until it arrives; SetPage jumps there directly. Page moves do nothing
 * while points is empty, so InitPoints has to run first.
 */
#include "shop/SnapScrollRect.h"

#include <algorithm>

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "shop/Timer.h"

namespace game {

namespace {

// Equal within a millionth of the larger magnitude; the absolute floor lets a glide to
// position 0 end, where no relative test can.
bool approximately(float a, float b) {
  return std::fabs(b - a) <= 1e-6f * std::max({std::fabs(a), std::fabs(b), 1.0f});
}

}  // namespace

float SnapScrollRect::now() const { return float(world().time().time); }

void SnapScrollRect::onCreated() {
  scroll = gameObject().getComponent<platform::ScrollView>();
  if (!scroll || !scroll->content) {
    platform::Log::error("shop: " + gameObject().path() +
                         ": SnapScrollRect needs a ScrollView with content on its object");
  } else {
    screens = int(scroll->content->gameObject().childCount());
    if (screens != 0) InitPoints(screens);
  }
  indicators.clear();
  if (indicatorRoot) {
    for (platform::GameObject* child : indicatorRoot->children()) {
      // The second child of each indicator is the mark that is switched on for the current page.
      // An indicator without one keeps a null entry, so positions still match page numbers.
      indicators.push_back(child->childCount() > 1 ? child->child(1) : nullptr);
    }
  }
  UpdateIndicator();
}

// Five pages give a step of 0.25 and points 0, 0.25, 0.5, 0.75 and 1. A single page gets the one
// point 0, which avoids dividing by zero, and a count of zero or less leaves no points.
void SnapScrollRect::InitPoints(int count) {
  screens = count;
  points.assign(size_t(std::max(count, 0)), 0.0f);
  if (count > 1) {
    stepSize = 1.0f / float(count - 1);
    for (int i = 0; i < count; ++i) points[size_t(i)] = stepSize * float(i);
  }
}

void SnapScrollRect::UpdateIndicator() {
  for (size_t i = 0; i < indicators.size(); ++i) {
    if (indicators[i]) indicators[i]->setActive(int(i) == index);
  }
  if (tabName && index >= 0 && size_t(index) < tabNamePrefix.size()) tabName->text = tabNamePrefix[size_t(index)];
  if (preButton) preButton->interactable = index != 0;
  if (nextbutton) nextbutton->interactable = index != kLastPageForNextButton;
}

// Needs at least one point: with none the upper bound would be -1, below the lower one, which
// std::clamp does not allow. Callers test for empty points first.
int SnapScrollRect::clampPage(int pageIndex) const { return std::clamp(pageIndex, 0, int(points.size()) - 1); }

void SnapScrollRect::NextPage() { MoveToPage(index + 1); }
void SnapScrollRect::PreviousPage() { MoveToPage(index - 1); }

// Index, buttons, shop panels and subscribers change at once, while the view is still gliding.
// Out-of-range pages are clamped, so going back from page 0 targets page 0 again and still
// notifies onPageChanged.
void SnapScrollRect::MoveToPage(int pageIndex) {
  if (points.empty()) return;
  index = clampPage(pageIndex);
  target = points[size_t(index)];
  lerp = true;
  UpdateIndicator();
  if (PetShop) PetShop->setActive(index != 0);
  if (PlayerShop) PlayerShop->setActive(index == 0);
  if (!onPageChanged.empty()) onPageChanged.invoke(index);
  if (scaleItem.enabled) ScaleEffect(index, false);
}

void SnapScrollRect::SetPage(int pageIndex) {
  if (points.empty()) return;
  index = clampPage(pageIndex);
  // Updating target as well keeps a glide already under way from pulling the view off to its
  // former page.
  target = points[size_t(index)];
  if (scroll) scroll->setNormalizedPosition(target, scroll->horizontal ? 0 : 1);
  UpdateIndicator();
  if (!onPageChanged.empty()) onPageChanged.invoke(index);
  if (scaleItem.enabled) ScaleEffect(index, true);
}

// The horizontal axis wins when both are enabled. On false, out is left untouched and the drag
// handlers keep the current page.
bool SnapScrollRect::axisPosition(float& out) const {
  if (!scroll) return false;
  if (scroll->horizontal) {
    out = scroll->horizontalNormalizedPosition();
    return true;
  }
  if (scroll->vertical) {
    out = scroll->verticalNormalizedPosition();
    return true;
  }
  return false;
}

void SnapScrollRect::onUpdate() {
  if (!lerp || !scroll) return;
  const int axis = scroll->horizontal ? 0 : 1;
  const float position = scroll->normalizedPosition()[axis];
  // Each frame covers the fraction t of the remaining distance: from 0 towards 0.5 with t at 0.25,
  // the view goes to 0.125, then 0.21875. The clamp to 1 makes a long frame land on the target
  // instead of overshooting it.
  const float t = std::clamp(scroll->elasticity * float(speed) * world().time().deltaTime, 0.0f, 1.0f);
  const float next = position + (target - position) * t;
  // The glide alone moves the view: coasting left over from the drag would carry it past
  // the page it is gliding to.
  scroll->velocity = platform::Vec2(0.0f);
  scroll->setNormalizedPosition(next, axis);
  if (approximately(next, target)) lerp = false;
}

void SnapScrollRect::onBeginDrag(const platform::PointerEvent&) { beginDragTimer = now(); }

// The finger takes over from a running glide, which would otherwise keep pulling the view towards
// its target during the drag.
void SnapScrollRect::onDrag(const platform::PointerEvent&) { lerp = false; }

void SnapScrollRect::onEndDrag(const platform::PointerEvent&) {
  if (points.empty()) return;
  const float held = now() - beginDragTimer;
  // A drag held longer than kFlickTime settles on the page nearest the release position; a shorter
  // one is judged as a flick.
  if (held > kFlickTime) {
    float position = 0.0f;
    const int page = axisPosition(position) ? FindNearest_SlowSwipe(position, points) : index;
    index = page;
    MoveToPage(page);
    return;
  }
  // Content moving right uncovers earlier pages, so a positive velocity means -1. A standstill
  // counts as forward.
  direction = scroll && scroll->velocity.x > 0.0f ? -1 : 1;
  // The position is read when the timer fires, not at release, so movement during the delay counts
  // towards the choice of page.
  Timer::Schedule(this, kFlickJudgeDelay, [this] {
    float position = 0.0f;
    const int page = axisPosition(position) ? FindNearest_FastSwipe(position, points) : index;
    index = page;
    MoveToPage(page);
  });
}

// With points 0, 0.25, 0.5, 0.75 and 1, a position of 0.6 is 0.1 from page 2 and 0.15 from page 3,
// so page 2 wins. On a tie the strict comparison keeps the lower page.
int SnapScrollRect::FindNearest_SlowSwipe(float f, const std::vector<float>& array) const {
  int best = 0;
  float bestDistance = INFINITY;
  for (size_t i = 0; i < array.size(); ++i) {
    const float d = std::fabs(array[i] - f);
    if (d < bestDistance) {
      bestDistance = d;
      best = int(i);
    }
  }
  return best;
}

int SnapScrollRect::FindNearest_FastSwipe(float f, const std::vector<float>& array) const {
  const int length = int(array.size());
  // One page has no spacing to judge a flick by: it stays.
  if (length < 2) return std::clamp(index, 0, std::max(length - 1, 0));
  // Within a fifth of the page spacing, a view counts as being on that page. Measuring the first
  // pair is enough because InitPoints spaces the points evenly.
  const float gap = (array[1] - array[0]) * 0.2f;
  const int fallback = direction == 1 ? length - 1 : 0;
  // Walks from the current page in the flick direction, which must be 1 or -1 for the loop to
  // advance. With five pages, index 1 and direction 1, position 0.27 is within 0.05 of page 1 and
  // stays there, 0.32 gives page 2 and 0.6 gives page 3. A position beyond the last point, such as
  // 1.1, runs off the end and takes the fallback.
  for (int i = index; i >= 0 && i < length; i += direction) {
    const float p = array[size_t(i)];
    if (std::abs(i - index) <= 1 && std::fabs(p - f) < gap) return i;
    if (direction == 1 && p - f > 0.0f) return i;
    if (direction == -1 && p - f < 0.0f) return i;
  }
  return fallback;
}

void SnapScrollRect::ScaleEffect(int current, bool immediate) {
  if (!scroll || !scroll->content) return;
  const auto& pages = scroll->content->gameObject().children();
  // Every page is given a scale, not just the new one, so the page being left returns to
  // scaleNormal.
  for (size_t i = 0; i < pages.size(); ++i) {
    const float s = int(i) == current ? scaleItem.scaleTo : scaleItem.scaleNormal;
    const platform::Vec3 scale(s);
    if (immediate) {
      pages[i]->setLocalScale(scale);
    } else {
      platform::tweenScale(*pages[i], scale, scaleItem.time).setEase(platform::Ease::OutExpo);
    }
  }
}

PLATFORM_REGISTER_COMPONENT(SnapScrollRect) {
  t.field("screens", &SnapScrollRect::screens);
  t.field("points", &SnapScrollRect::points);
  t.field("speed", &SnapScrollRect::speed);
  t.field("stepSize", &SnapScrollRect::stepSize);
  t.field("scroll", &SnapScrollRect::scroll);
  t.field("lerp", &SnapScrollRect::lerp);
  t.field("target", &SnapScrollRect::target);
  t.field("index", &SnapScrollRect::index);
  t.field("indicatorRoot", &SnapScrollRect::indicatorRoot);
  t.field("indicators", &SnapScrollRect::indicators);
  t.field("tabName", &SnapScrollRect::tabName);
  t.field("tabNamePrefix", &SnapScrollRect::tabNamePrefix);
  t.field("scaleItem", &SnapScrollRect::scaleItem);
  t.field("nextbutton", &SnapScrollRect::nextbutton);
  t.field("preButton", &SnapScrollRect::preButton);
  t.field("PetShop", &SnapScrollRect::PetShop);
  t.field("PlayerShop", &SnapScrollRect::PlayerShop);
  t.field("beginDragTimer", &SnapScrollRect::beginDragTimer);
  t.field("direction", &SnapScrollRect::direction);
  t.method("NextPage", &SnapScrollRect::NextPage);
  t.method("PreviousPage", &SnapScrollRect::PreviousPage);
  t.method("MoveToPage", &SnapScrollRect::MoveToPage);
  t.method("SetPage", &SnapScrollRect::SetPage);
  t.method("InitPoints", &SnapScrollRect::InitPoints);
  t.method("UpdateIndicator", &SnapScrollRect::UpdateIndicator);
  t.check([](const SnapScrollRect& s) -> std::string {
    // A negative speed would, with a positive elasticity, clamp the glide's step to 0, and the
    // view would never reach its page.
    if (s.speed < 0) return "speed must not be negative";
    if (s.scaleItem.time < 0.0f) return "scaleItem.time must not be negative";
    return "";
  });
}

}  // namespace game
