/*
 * Feeds a CameraFollow each frame with offset, look-ahead, pull-back and shake. The values found
 * at start serve as the running view, and the fight values replace them while IS_ARC_ARROUND is
 * set. Shake() only starts a jolt; onUpdate() plays it and lets it fade.
 */
#include "squad/SquadCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/gfx/CameraFollow.h"
#include "run/ConstanceGame.h"
#include "squad/SquadFormation.h"

namespace game {

float SquadCamera::pullBackFor(float radius) const {
  // With baseRadius 2, pullPerRadius 1.5 and maxPullBack 6, a radius of 4 gives 3 and a radius of
  // 10 gives 6, not 12.
  return std::clamp((radius - baseRadius) * pullPerRadius, 0.0f, maxPullBack);
}

void SquadCamera::Shake(float seconds, float strength) {
  // The lower bound prevents a division by zero in onUpdate(). A new call replaces a shake still
  // running.
  shakeSeconds_ = std::max(seconds, 1e-3f);
  shakeStrength_ = strength;
  shakeAge_ = 0.0f;
}

void SquadCamera::onStart() {
  if (!follow) return;
  runOffset_ = follow->offset;
  runLookAhead_ = follow->lookAhead;
}

void SquadCamera::onUpdate() {
  if (!follow) return;
  const bool fight = ConstanceGame::of(world()).IS_ARC_ARROUND;
  follow->offset = fight ? fightOffset : runOffset_;
  follow->lookAhead = fight ? fightLookAhead : runLookAhead_;
  if (formation) follow->pullBack = pullBackFor(formation->GetSquadRadius());
  follow->shake = platform::Vec3(0.0f);
  if (shakeAge_ >= 0.0f) {
    shakeAge_ += world().time().deltaTime;
    // Falls from 1 to 0 and is squared below, so halfway through only a quarter of the strength is
    // left.
    const float left = 1.0f - shakeAge_ / shakeSeconds_;
    if (left <= 0.0f) {
      shakeAge_ = -1.0f;
    } else {
      // Two unrelated frequencies a side: a jolt, not a wobble.
      const float a = shakeStrength_ * left * left, t = shakeAge_ * platform::kTau;
      follow->shake = platform::Vec3(a * std::sin(t * 23.0f) * std::cos(t * 7.0f), a * std::sin(t * 19.0f + 1.3f), 0.0f);
    }
  }
}

PLATFORM_REGISTER_COMPONENT(SquadCamera) {
  t.field("follow", &SquadCamera::follow);
  t.field("formation", &SquadCamera::formation);
  t.field("baseRadius", &SquadCamera::baseRadius);
  t.field("pullPerRadius", &SquadCamera::pullPerRadius);
  t.field("maxPullBack", &SquadCamera::maxPullBack);
  t.field("fightOffset", &SquadCamera::fightOffset);
  t.field("fightLookAhead", &SquadCamera::fightLookAhead);
  t.method("pullBackFor", &SquadCamera::pullBackFor);
  // A negative maximum would give std::clamp an upper bound below its lower one, which is
  // undefined.
  t.check([](const SquadCamera& c) { return c.maxPullBack < 0.0f ? "maxPullBack must not be negative" : ""; });
}

}  // namespace game
