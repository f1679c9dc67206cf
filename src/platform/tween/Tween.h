#pragma once
#include <cstdint>
#include <functional>

#include "platform/tween/Ease.h"

namespace platform {

class TweenSystem;

enum class LoopType {
  Restart,  // every play runs from the start value to the end value
  Yoyo,     // plays alternate direction, for back-and-forth patrols
};

// Names one tween in a TweenSystem; it goes stale when that tween ends, so a kept id never
// reaches a later tween that reuses the slot.
struct TweenId {
  uint32_t index = UINT32_MAX;
  uint32_t generation = 0;
  friend bool operator==(TweenId, TweenId) = default;
};

// A chainable handle: system.move(obj, to, 0.5f).setEase(Ease::Spring).onComplete(...).
// Settings apply to a tween that is still running; on a stale handle they do nothing.
class Tween {
 public:
  Tween() = default;
  Tween(TweenSystem* system, TweenId id) : system_(system), id_(id) {}

  Tween& setEase(Ease ease);
  // count plays in all; -1 plays forever (the completion callback then never fires).
  Tween& setLoops(int count, LoopType type = LoopType::Restart);
  // Seconds of game time before the tween reads its start value and begins.
  Tween& setDelay(float seconds);
  // Runs once, after the final value is written; not on kill or when the owner is destroyed.
  Tween& onComplete(std::function<void()> callback);

  void kill();
  bool isActive() const;
  TweenId id() const { return id_; }

 private:
  TweenSystem* system_ = nullptr;
  TweenId id_;
};

}  // namespace platform
