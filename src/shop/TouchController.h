#pragma once
#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace platform {
class ScrollView;
}

namespace game {

// Lets the carousel or the lists inside its pages take drags, by the direction of each
// finished swipe: vertical swipes hand drags to the lists, horizontal ones to the carousel.
// The choice applies from the next drag on.
class TouchController : public platform::Component {
 public:
  platform::ScrollView* ScrollRectFull = nullptr;
  platform::ScrollView* ScrollRectPet = nullptr;
  platform::ScrollView* ScrollRectHero = nullptr;
  platform::Vec2 firstPressPos{0.0f};
  platform::Vec2 secondPressPos{0.0f};
  platform::Vec2 currentSwipe{0.0f};

  void Swipe();

  void onUpdate() override { Swipe(); }

 private:
  void setLists(bool listsTakeDrags);
};

}  // namespace game
