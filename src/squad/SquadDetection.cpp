/*
 * Looks round the squad's centre with sphere queries during play and turns what it touches into
 * game events: a changed crowd, a finished level, an exploding runner. Every query fills the same
 * hit list, so a result has to be read before the next query runs. Once the level is complete,
 * sensing stops and only the win object is still looked after.
 */
#include "squad/SquadDetection.h"

#include "level/Door.h"
#include "level/FinishLine.h"
#include "platform/core/Log.h"
#include "platform/core/Services.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/store/Store.h"
#include "render/PlusOneParticleSystem.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "squad/Runner.h"
#include "squad/SquadFormation.h"

namespace game {

PLATFORM_REGISTER_COMPONENT(SquadDetection) {
  t.field("squadFormation", &SquadDetection::squadFormation);
  t.field("runner", &SquadDetection::runner);
  t.field("doorLayer", &SquadDetection::doorLayer);
  t.field("finishLayer", &SquadDetection::finishLayer);
  t.field("obstacleLayer", &SquadDetection::obstacleLayer);
  t.field("Parent_Runner", &SquadDetection::Parent_Runner);
  t.field("isContainerBoss", &SquadDetection::isContainerBoss);
  t.field("GiftBonusRoot", &SquadDetection::GiftBonusRoot);
  t.field("ObjectWinControl", &SquadDetection::ObjectWinControl);
  t.field("bonusRunner", &SquadDetection::bonusRunner);
  t.check([](const SquadDetection& d) -> std::string { return d.squadFormation ? "" : "squadFormation must be set"; });
}

// Room for a query's usual hits from the start, so that no query of a frame grows it.
SquadDetection::SquadDetection() { hits_.reserve(platform::PhysicsSystem::kTypicalHits); }

void SquadDetection::onStart() {
  // An odd stored level counts as a boss level, and this replaces the value bound from the scene.
  // With nothing stored the level is 0, so the finish line ends it.
  isContainerBoss = platform::Services::of(world()).store().getInt("LEVEL", 0) % 2 != 0;
}

void SquadDetection::onUpdate() {
  if (Corvane::UIManager::IsLevelComplete(world())) {
    if (ObjectWinControl && !ObjectWinControl->activeSelf()) ObjectWinControl->setActive(true);
    return;
  }
  // The lookup repeats each frame until the object exists. One found this way is hidden at once,
  // to be shown again by BonusRunnerFinish.
  if (!GiftBonusRoot) {
    if (auto* found = world().find("GiftBonusRoot")) {
      GiftBonusRoot = found;
      found->setActive(false);
    }
  }
  if (Corvane::UIManager::IsGame(world())) {
    DetectDoors();
    DetectFinishLine();
    DetectionObstacles();
  }
}

size_t SquadDetection::Query(const platform::LayerMask& mask, float radius) {
  return platform::PhysicsSystem::in(world()).overlapSphere(gameObject().position(), radius, mask, hits_);
}

void SquadDetection::DetectDoors() {
  // The reach is the squad's own radius, so a wide crowd takes a gate earlier than a lone runner.
  // Only the first hit is handled in a frame.
  if (Query(doorLayer, squadFormation->GetSquadRadius()) == 0) return;
  platform::Collider* gate = hits_.front();
  auto* door = gate->gameObject().getComponentInParent<Door>();
  if (!door) {
    // Scene data error: report it once and take the stray collider out of the query.
    platform::Log::error("SquadDetection: gate collider without a Door: " + gate->gameObject().path());
    gate->setEnabled(false);
    return;
  }
  // The gate's world x picks the side: above 0 is right, and exactly 0 counts as left.
  lastBonus = gate->gameObject().position().x > 0.0f ? door->rightBonus : door->leftBonus;
  ++gatesTaken;
  // The amount is worked out from the count before AddRunners changes it. It may be zero or
  // negative, which still goes to the formation but plays no particles.
  const int added = door->GetRunnersAmountToAdd(gate, ConstanceGame::of(world()).CURRENT_PLAYER);
  squadFormation->AddRunners(added, true);
  if (added > 0) game::PlusOneParticleSystem::PlayPlusOneParticles(world(), gate->gameObject().position());
}

void SquadDetection::DetectFinishLine() {
  if (ConstanceGame::of(world()).IS_TRIGGER_BONUS) {
    // A stop at a tower is not the finish: it must not use up the gift area's one reveal.
    if (!bonusRunner && !ConstanceGame::of(world()).IS_TRIGGER_TOWER) {
      BonusRunnerFinish();
      bonusRunner = true;
    }
    return;
  }
  // On a boss level the finish line has no effect here, so the level has to be ended elsewhere.
  if (Query(finishLayer, 1.0f) == 0 || isContainerBoss) return;
  // The win animation is chosen before the level is reported complete, so listeners of that call
  // already see it.
  ConstanceGame::of(world()).CURRENT_ANIM_PLAYER = ANIMATION_PLAYER::WIN;
  if (auto* finishLine = world().findComponent<FinishLine>()) finishLine->PlayConfettiParticles();
  SetLevelComplete();
}

void SquadDetection::BonusRunnerFinish() {
  if (GiftBonusRoot && !ConstanceGame::of(world()).IS_TRIGGER_TOWER) GiftBonusRoot->setActive(true);
}

void SquadDetection::DetectionObstacles() {
  if (Query(obstacleLayer, 0.5f) > 0 && runner) runner->Explode();
}

void SquadDetection::SetLevelComplete() { Corvane::UIManager::statics(world()).setLevelCompleteDelegate.invoke(3); }

}  // namespace game
