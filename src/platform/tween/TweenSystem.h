#pragma once
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/World.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenTarget.h"

namespace platform {

// Runs every tween once per frame, after routines. Tweens sit in a flat pool of slots that is
// reused, so a frame allocates nothing once the pool has grown to the most tweens ever alive.
class TweenSystem : public WorldSystem {
 public:
  explicit TweenSystem(std::size_t initialCapacity = 256);

  // Tweens target.read() (taken when the delay has passed) to `to` over `duration` seconds.
  Tween start(TweenTarget target, const glm::vec3& to, float duration);

  // Advances every tween by dt seconds of game time. Tweens started from callbacks during the
  // walk take their first step next frame, so a chain of zero-length tweens cannot spin forever.
  void advance(float dt);
  void update(World&, float dt) override { advance(dt); }
  // Every object goes with the scene; tweens that drive something else go too.
  void sceneUnloading(World&) override { killEverything(); }

  void kill(TweenId id);
  void killAll(uint64_t ownerKey);
  void killEverything();
  bool isActive(TweenId id) const;
  std::size_t activeCount() const;

  void setEase(TweenId id, Ease ease);
  void setLoops(TweenId id, int count, LoopType type);
  void setDelay(TweenId id, float seconds);
  void setOnComplete(TweenId id, std::function<void()> callback);

 private:
  struct Slot {
    TweenTarget target;
    std::function<void()> onComplete;
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    float duration = 0.0f;
    float delay = 0.0f;
    float elapsed = 0.0f;
    int loops = 1;
    Ease ease = Ease::Linear;
    LoopType loopType = LoopType::Restart;
    uint32_t generation = 0;
    bool live = false;
    bool started = false;
  };

  float carry_ = 0.0f;  // time already run by a tween started from a completion callback

  Slot* find(TweenId id);
  const Slot* find(TweenId id) const;
  uint32_t acquire();
  void step(uint32_t index, float dt);
  void finish(uint32_t index, float overshoot);
  void release(Slot& slot);
  void compact();

  std::vector<Slot> slots_;
  std::vector<uint32_t> order_;  // live slots in start order, the order they are stepped in
  std::vector<uint32_t> free_;
};

}  // namespace platform
