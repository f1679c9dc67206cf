/*
 * Shows the steering hint until the player has steered, placing it by game state and hiding it
 * when a gate lies behind it. onStart decides from the store whether the hint is needed at all;
 * onUpdate then checks for steering, game state and gates in that order before moving the finger.
 * Once done_ is set, updates return at once and the hint stays hidden.
 */
#include "flow/SteerHint.h"

#include <algorithm>

#include <cmath>

#include "level/Door.h"
#include "platform/core/GameObject.h"
#include "platform/core/Services.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/gfx/RenderSystem.h"
#include "platform/store/Store.h"
#include "platform/ui/RectTransform.h"
#include "run/UIManager.h"
#include "squad/SquadController.h"

namespace game {

using Corvane::UIManager;

void SteerHint::onStart() {
  auto& store = platform::Services::of(world()).store();
  // With levels at 3, stored levels 0, 1 and 2 still get the hint and 3 does not.
  done_ = store.getInt(kSteeredKey, 0) != 0 || store.getInt("LEVEL", 0) >= levels;
  show(!done_);
}

// Switches the children and not this object, which stays active so that onUpdate can bring them
// back. The early return keeps calls made every frame from touching the tree when nothing changes;
// shown_ starts true, so the children are expected to start active.
void SteerHint::show(bool on) {
  if (on == shown_) return;
  shown_ = on;
  for (platform::GameObject* child : gameObject().children()) child->setActive(on);
}

void SteerHint::onUpdate() {
  if (done_) return;
  // The search runs once, so a door added after this frame takes no part in the gate test.
  if (!doorsFound_) {
    doorsFound_ = true;
    for (auto* door : world().findComponents<Door>()) doors_.push_back(door);
  }
  const auto state = UIManager::statics(world()).gameState;
  SquadController* squad = this->squad();
  if (squad && squad->steered) {
    done_ = true;
    platform::Services::of(world()).store().setInt(kSteeredKey, 1);
    show(false);
    return;
  }
  const bool playing = state == UIManager::GameState::GAME;
  // Outside the menu and the run the hint hides, and age_ stands still because the return comes
  // before it is advanced.
  if (!playing && state != UIManager::GameState::MENU) {
    show(false);
    return;
  }
  auto* rect = gameObject().getComponent<platform::RectTransform>();
  if (rect) {
    // In the menu mid-screen under "Tap to run!"; in the run at the bottom, where the buttons were.
    const float anchorY = playing ? 0.0f : 0.5f;
    // Both anchors get the same height, so anchoredPosition.y is an offset from that one line and
    // not from a stretched area.
    rect->anchorMin.y = rect->anchorMax.y = anchorY;
    rect->anchoredPosition.y = playing ? gameY : menuY;
  }
  show(!(rect && gateBehind(rect->worldRect())));
  age_ += world().time().deltaTime;
  // With period 1.6 and travel 130 the finger is at 130 after 0.4 seconds, in the middle at 0.8
  // and at -130 at 1.2. The lower bound of 0.1 prevents a division by zero.
  if (finger) finger->anchoredPosition.x = travel * std::sin(platform::kTau * age_ / std::max(period, 0.1f));
}

// A failed search is remembered too: null is returned until the structure version changes.
SquadController* SteerHint::squad() {
  if (squadVersion_ != world().structureVersion()) {
    squadVersion_ = world().structureVersion();
    squad_ = world().findComponent<SquadController>();
  }
  return squad_;
}

// A gate pair's outline on screen, from its four outer corners (the gates span the road and
// stand 3 units tall).
bool SteerHint::gateBehind(const platform::Rect& hint) const {
  auto* renders = world().system<platform::RenderSystem>();
  if (!renders) return false;
  const float screenH = float(world().input().screenHeight());
  for (const Door* door : doors_) {
    const platform::Vec3 at = door->gameObject().position();
    float lo = INFINITY, hi = -INFINITY, left = INFINITY, right = -INFINITY;
    bool seen = false;
    for (float x : {-4.0f, 4.0f}) {
      for (float y : {0.0f, 3.2f}) {
        const auto p = renders->worldToScreen(at + platform::Vec3(x, y, 0.0f));
        if (!p) continue;
        seen = true;
        // On a screen 1920 high, a point 1500 from the top becomes 420 from the bottom.
        const float up = screenH - p->y;  // the hint's rect counts from the bottom
        lo = std::min(lo, up);
        hi = std::max(hi, up);
        left = std::min(left, p->x);
        right = std::max(right, p->x);
      }
    }
    // The two rectangles overlap when they meet on both axes, and touching edges count. Corners
    // that could not be projected are left out, so the outline covers just the rest.
    if (seen && hi >= hint.min.y && lo <= hint.max.y && right >= hint.min.x && left <= hint.max.x) return true;
  }
  return false;
}

PLATFORM_REGISTER_COMPONENT(SteerHint) {
  t.field("finger", &SteerHint::finger);
  t.field("travel", &SteerHint::travel);
  t.field("period", &SteerHint::period);
  t.field("levels", &SteerHint::levels);
  t.field("menuY", &SteerHint::menuY);
  t.field("gameY", &SteerHint::gameY);
}

}  // namespace game
