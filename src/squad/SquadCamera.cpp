#include "squad/SquadCamera.h"

#include <algorithm>

#include "platform/data/Reflect.h"
#include "platform/gfx/CameraFollow.h"
#include "run/ConstanceGame.h"
#include "squad/SquadFormation.h"

namespace game {

float SquadCamera::pullBackFor(float radius) const {
  return std::clamp((radius - baseRadius) * pullPerRadius, 0.0f, maxPullBack);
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
  t.check([](const SquadCamera& c) { return c.maxPullBack < 0.0f ? "maxPullBack must not be negative" : ""; });
}

}  // namespace game
