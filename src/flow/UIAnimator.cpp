/*
 * Plays the level-complete entrance when UIManager announces a star count. The handler starts a
 * routine that first hides or shifts the elements, then brings in ribbon, caption, stars and
 * finally the button with the late elements. The tweens run on their own, so the routine waits out
 * a step's duration before starting the next.
 */
#include "flow/UIAnimator.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/RectTransform.h"
#include "run/UIManager.h"

namespace Corvane {

PLATFORM_REGISTER_COMPONENT(UIAnimator) {
  t.field("topRibbon", &UIAnimator::topRibbon);
  t.field("levelCompleteTextContainer", &UIAnimator::levelCompleteTextContainer);
  t.field("starsContainer", &UIAnimator::starsContainer);
  t.field("nextButton", &UIAnimator::nextButton);
  t.field("lastElements", &UIAnimator::lastElements);
  t.method("StartLevelCompleteAnimation", &UIAnimator::StartLevelCompleteAnimation);
  // Entrance dereferences these four without testing them. lastElements is not required, which is
  // why its entries are tested for null in the routine.
  t.check([](const UIAnimator& a) -> std::string {
    return a.topRibbon && a.levelCompleteTextContainer && a.starsContainer && a.nextButton
               ? ""
               : "topRibbon, levelCompleteTextContainer, starsContainer and nextButton must be set";
  });
}

void UIAnimator::onStart() {
  UIManager::statics(world()).onLevelCompleteSet.add(this, &UIAnimator::StartLevelCompleteAnimation);
}

void UIAnimator::onDestroyed() {
  // The same object and method as in onStart identify the handler. The delegate lives in the
  // world's statics, so an entry left behind would call a destroyed component.
  UIManager::statics(world()).onLevelCompleteSet.remove(this, &UIAnimator::StartLevelCompleteAnimation);
}

void UIAnimator::StartLevelCompleteAnimation(int starsCount) { startRoutine(Entrance(starsCount)); }

platform::Routine UIAnimator::Entrance(int starsCount) {
  // The laid-out position is kept before the ribbon is moved, since it is the target the tween
  // returns to.
  const platform::Vec2 ribbonHome = topRibbon->anchoredPosition;
  topRibbon->anchoredPosition = ribbonHome + platform::Vec2(0.0f, kRibbonRise);
  levelCompleteTextContainer->gameObject().setLocalScale(platform::Vec3(0.0f));
  // The star is a slot's first child; the slot itself keeps its scale, and an empty slot is passed
  // over. This happens before the first wait, so nothing shows at full size while the ribbon
  // slides.
  for (auto* slot : starsContainer->gameObject().children()) {
    if (slot->childCount() > 0) slot->child(0)->setLocalScale(platform::Vec3(0.0f));
  }
  nextButton->gameObject().setLocalScale(platform::Vec3(0.0f));
  for (auto* late : lastElements)
    if (late) late->gameObject().setLocalScale(platform::Vec3(0.0f));

  AnchorTo(*topRibbon, ribbonHome, kRibbonDuration);
  co_await platform::WaitSeconds{kRibbonDuration};
  ScaleTo(levelCompleteTextContainer->gameObject(), 1.0f, kCaptionDuration);
  co_await platform::WaitSeconds{kCaptionDuration};
  const auto& slots = starsContainer->gameObject().children();
  // Stars appear one after another. With a count of 2 and three slots, the third star stays at
  // scale 0. A count above the number of slots is harmless to the indexing, but the extra rounds
  // still wait.
  for (int i = 0; i < starsCount; ++i) {
    if (size_t(i) < slots.size() && slots[size_t(i)]->childCount() > 0)
      ScaleTo(*slots[size_t(i)]->child(0), 1.0f, kBumpDuration);
    co_await platform::WaitSeconds{kBumpDuration};
  }
  // The button comes after the ribbon, the caption and one kBumpDuration per star, so a higher
  // count delays it; with 0 stars it follows the caption directly.
  ScaleTo(nextButton->gameObject(), 1.0f, kBumpDuration);
  for (auto* late : lastElements)
    if (late) ScaleTo(late->gameObject(), 1.0f, kBumpDuration);
}

// Starts the tween and returns at once; the caller does the waiting. The scale is the same on all
// three axes.
void UIAnimator::ScaleTo(platform::GameObject& object, float scale, float duration) {
  platform::tweenScale(object, platform::Vec3(scale), duration).setEase(platform::Ease::Spring);
}

void UIAnimator::AnchorTo(platform::RectTransform& rect, platform::Vec2 position, float duration) {
  platform::tweenAnchoredPosition(rect, position, duration).setEase(platform::Ease::Spring);
}

}  // namespace Corvane
