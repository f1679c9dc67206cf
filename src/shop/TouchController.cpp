/*
 * Follows the first touch from press to release and, once it ends, decides which scroll views are
 * enabled. Swipe runs every frame through onUpdate, keeps the press position between frames and
 * passes its verdict to setLists, which enables either the full view or the two lists, never both.
 */
#include "shop/TouchController.h"

#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/ui/ScrollView.h"

namespace game {

namespace {
constexpr float kAcross = 0.5f;  // a swipe is straight when its other component stays inside this
}

void TouchController::setLists(bool listsTakeDrags) {
  if (ScrollRectFull) ScrollRectFull->setEnabled(!listsTakeDrags);
  if (ScrollRectPet) ScrollRectPet->setEnabled(listsTakeDrags);
  if (ScrollRectHero) ScrollRectHero->setEnabled(listsTakeDrags);
}

void TouchController::Swipe() {
  platform::Input& input = world().input();
  if (input.touchCount() == 0) return;
  const platform::Touch touch = input.getTouch(0);
  if (touch.phase == platform::TouchPhase::Began) firstPressPos = touch.position;
  if (touch.phase != platform::TouchPhase::Ended) return;
  secondPressPos = touch.position;
  const platform::Vec2 d = secondPressPos - firstPressPos;
  const float length = glm::length(d);
  // A tap without movement has length 0; the zero vector avoids the division and matches neither
  // direction below, so the current choice stays.
  currentSwipe = length > 0.0f ? d / length : platform::Vec2(0.0f);
  const float x = currentSwipe.x, y = currentSwipe.y;
  const bool straightUpDown = -kAcross < x && x < kAcross;
  const bool straightSideways = -kAcross < y && y < kAcross;
  // On a unit vector, 0.5 allows 30 degrees to either side of the axis. A swipe of (10, 40)
  // becomes about (0.24, 0.97) and counts as vertical; (30, 40) becomes (0.6, 0.8), which is too
  // slanted for either branch and changes nothing.
  if ((y > 0.0f || y < 0.0f) && straightUpDown) {
    setLists(true);
  } else if ((x < 0.0f || x > 0.0f) && straightSideways) {
    setLists(false);
  }
}

PLATFORM_REGISTER_COMPONENT(TouchController) {
  t.field("ScrollRectFull", &TouchController::ScrollRectFull);
  t.field("ScrollRectPet", &TouchController::ScrollRectPet);
  t.field("ScrollRectHero", &TouchController::ScrollRectHero);
  t.field("firstPressPos", &TouchController::firstPressPos);
  t.field("secondPressPos", &TouchController::secondPressPos);
  t.field("currentSwipe", &TouchController::currentSwipe);
  t.method("Swipe", &TouchController::Swipe);
}

}  // namespace game
