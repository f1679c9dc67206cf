/*
 * Carries one runner from play through death to reuse. Each frame it applies the shared
 * CURRENT_ANIM_PLAYER to its own animator and looks for obstacles in a small sphere; a hit, like
 * the Explode calls, ends in die(). That switches off collider and renderer, moves the object to
 * the temporary parent, lowers CURRENT_PLAYER and starts a delayed routine that deactivates the
 * object and readies it for its next use. Contacts with certain named objects set flags in
 * ConstanceGame, which the whole world shares.
 */
#include "squad/Runner.h"

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/core/Services.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/store/Store.h"
#include "platform/time/Routine.h"
#include "platform/tween/Ease.h"
#include "run/ConstanceGame.h"
#include "run/PlayerPrefsManager.h"
#include "run/UIManager.h"
#include "squad/SlideInput.h"
#include "squad/SquadFormation.h"

namespace game {

using platform::GameObject;
using platform::Vec3;

namespace {

// Both are looked up by name, so they must match the scene's objects exactly, spaces included.
constexpr const char* kRunnersParent = "Runners Parent";
constexpr const char* kRunnersParentTemp = "RunnersParentTemp";

}  // namespace

// Room for a query's usual hits from the start, so that no query of a frame grows it.
Runner::Runner() { hits_.reserve(platform::PhysicsSystem::kTypicalHits); }

void Runner::onStart() {
  platform::Store& store = platform::Services::of(world()).store();
  // Odd LEVEL values are boss levels: 0 gives false, 1 gives true. This replaces any value loaded
  // from the scene.
  isContainerBoss = store.getInt("LEVEL", 0) % 2 != 0;
  const int skin = prefs::GetIndexPlayer(world());
  // A skin index without an entry in the list leaves the current material in place.
  if (skinned && skin >= 0 && size_t(skin) < listMaterialPlayer.size()) {
    skinned->setMaterial(listMaterialPlayer[size_t(skin)]);
  }
  findParents();
}

void Runner::findParents() {
  RunnersParent = world().find(kRunnersParent);
  RunnersParentTemp = world().find(kRunnersParentTemp);
}

void Runner::setState(int state) {
  state_ = state;
  if (animator) animator->setInteger("State", state);
}

void Runner::StartRunning() { setState(kStateRun); }
void Runner::StopRunning() { setState(kStateIdle); }
void Runner::StartAttacking() { setState(kStateAttack); }
void Runner::StartWin() { setState(kStateWin); }
void Runner::SetAsTarget() { targeted = true; }
bool Runner::IsTargeted() const { return targeted; }

void Runner::PopIn(float seconds) {
  if (!mRenderer || seconds <= 0.0f) return;
  platform::GameObject& body = mRenderer->gameObject();
  // A zero x means the full size is not recorded yet. It is taken only once, because a pop that
  // interrupts another would otherwise record the shrunken body as full size.
  if (bodyScale_.x == 0.0f) bodyScale_ = body.localScale();  // nothing else scales the body
  popSeconds_ = seconds;
  popAge_ = 0.0f;
  body.setLocalScale(bodyScale_ * kPopFrom);
}

void Runner::animatePop(float dt) {
  popAge_ += dt;
  const float t = std::min(popAge_ / popSeconds_, 1.0f);
  const float grown = platform::evaluate(platform::Ease::OutBack, t);
  // The factor starts near kPopFrom (0.15), and OutBack carries it past 1 before it settles. At t
  // = 1 it is set to exactly 1, so no rounding error stays in the scale.
  mRenderer->gameObject().setLocalScale(bodyScale_ * (t >= 1.0f ? 1.0f : kPopFrom + (1.0f - kPopFrom) * grown));
  if (t >= 1.0f) popAge_ = -1.0f;
}

void Runner::onUpdate() {
  // The pop and the coin come before the collider test, so they go on even while the collider is
  // off.
  if (popAge_ >= 0.0f && mRenderer) animatePop(world().time().deltaTime);
  if (isCoinFlyWin) moveCoin();
  // A dead runner waiting to be hidden has its collider off and stops here; otherwise it would be
  // animated further and could hit obstacles again.
  if (!mCollider || !mCollider->enabled()) return;
  switch (ConstanceGame::of(world()).CURRENT_ANIM_PLAYER) {
    case ANIMATION_PLAYER::RUN: StartRunning(); break;
    case ANIMATION_PLAYER::ATTACK: StartAttacking(); break;
    case ANIMATION_PLAYER::WIN: StartWin(); break;
    // IDLE writes nothing, so the last state stays; standing still has to come from StopRunning().
    case ANIMATION_PLAYER::IDLE: break;
  }
  DetectObstacles();
}

void Runner::moveCoin() {
  if (!CoinFlyWin) return;
  if (!CoinFlyWin->activeSelf()) CoinFlyWin->setActive(true);
  CoinFlyWin->setPosition(platform::moveTowards(CoinFlyWin->position(), posCoinWinRunner, kCoinStep));
}

void Runner::DetectObstacles() {
  const Vec3 at = gameObject().position();
  GameObject* squad = gameObject().parent();
  auto* formation = squad ? squad->getComponent<SquadFormation>() : nullptr;
  // A parent with a SquadFormation answers the query itself; otherwise the physics system is
  // asked. Both fill hits_, which is reused from frame to frame.
  const size_t hits = formation ? formation->collidersNear(at, kObstacleRadius, obstaclesLayer, hits_)
                                : platform::PhysicsSystem::in(world()).overlapSphere(at, kObstacleRadius,
                                                                                     obstaclesLayer, hits_);
  if (hits > 0) Explode();
}

// The three variants differ only in the effect played; die() accepts a null effect.
void Runner::Explode() { die(explodeParticles); }
void Runner::ExplodeBoss() { die(DieParticles); }
void Runner::ExplodeEnemyGun() { die(EnemyGunParticles); }

void Runner::die(platform::ParticleEffect* effect) {
  // A pooled runner is out of play: a late hit (an enemy arriving where it died) would count
  // a second death and leave it without collider and renderer for its next use.
  if (!gameObject().activeInHierarchy()) return;
  // A runner can be hit in the frame it was shown, before its first frame ran.
  if (!RunnersParent || !RunnersParentTemp) findParents();
  if (mCollider) mCollider->setEnabled(false);
  if (mRenderer) mRenderer->setEnabled(false);
  // Has to run before the reparenting and the decrement below, because it compares child count and
  // CURRENT_PLAYER while both still include this runner.
  AddOneRunner();
  if (ConstanceGame::of(world()).CURRENT_PLAYER <= 0) Corvane::UIManager::statics(world()).setGameoverDelegate.invoke();
  if (RunnersParentTemp) gameObject().setParent(RunnersParentTemp, true);
  if (effect) effect->play();
  // The guard keeps this decrement from taking the count below zero.
  if (ConstanceGame::of(world()).CURRENT_PLAYER > 0) --ConstanceGame::of(world()).CURRENT_PLAYER;
  // A hide still pending from an earlier death would otherwise end the new wait too soon.
  if (hideRoutine_) stopRoutine(hideRoutine_);
  hideRoutine_ = startRoutine(waitHideRunner());
}

// Replaces a dying runner when CURRENT_PLAYER stands for more runners than there are objects under
// RunnersParent. An empty parent gets no replacement.
void Runner::AddOneRunner() {
  if (!RunnersParent) return;
  const int v = int(RunnersParent->childCount());
  const int p = ConstanceGame::of(world()).CURRENT_PLAYER;
  const int m = ConstanceGame::of(world()).MAX_PLAYER;
  if (v == 0) return;
  // With a cap m of 50, 50 objects and a count of 60, one runner is owed because 10 have no
  // object. Below the cap, 29 objects for a count of 30 also owe one, while 30 for 30 owe none.
  const bool owedAboveCap = v <= m && p > m;
  const bool owedBelowCap = p < m && v < p;
  if (!owedAboveCap && !owedBelowCap) return;
  if (auto* formation = RunnersParent->getComponent<SquadFormation>()) formation->AddRunners(1, false);
}

platform::Routine Runner::waitHideRunner() {
  co_await platform::WaitSeconds{kHideDelay};
  DestroyRunnerNew();
}

void Runner::DestroyRunnerNew() {
  // Cleared first, so hidePending() turns false and a later death does not try to stop a routine
  // that has already done its work.
  hideRoutine_ = 0;
  // Deactivated before renderer and collider come back on, so the dead body does not reappear in
  // play. Both are then ready for the next activation, when die() will need them on again.
  gameObject().setActive(false);
  if (mRenderer) mRenderer->setEnabled(true);
  if (mCollider) mCollider->setEnabled(true);
  StartRunning();
}

void Runner::onContactStay(const platform::Collision& collision) {
  if (!collision.other) return;  // the other side was destroyed
  // Objects are recognised by exact name, so renaming one in the scene silently ends its effect
  // here.
  const std::string& name = collision.other->name();
  if (name == "CenterFinish") {
    // Stay contacts repeat, so once IS_EXIT_BONUS is set this test keeps them from raising the
    // trigger again.
    if (!ConstanceGame::of(world()).IS_EXIT_BONUS) ConstanceGame::of(world()).IS_TRIGGER_BONUS = true;
  } else if (name == "TowerAttack") {
    ConstanceGame::of(world()).IS_ARC_ARROUND = true;
    ConstanceGame::of(world()).IS_TRIGGER_BONUS = true;
    ConstanceGame::of(world()).IS_TRIGGER_TOWER = true;
  }
}

void Runner::onContactEnd(const platform::Collision& collision) {
  if (!collision.other) return;  // the other side was destroyed
  const std::string& name = collision.other->name();
  if (name == "TowerAttack") {
    ConstanceGame::of(world()).IS_ARC_ARROUND = false;
    ConstanceGame::of(world()).IS_TRIGGER_BONUS = false;
    // Leaving the tower's zone ends the tower stop; left set, the flag lets the squad run
    // through the gift area and keeps the finish from ever completing the level.
    ConstanceGame::of(world()).IS_TRIGGER_TOWER = false;
  } else if (name == "Finish Line") {
    if (isContainerBoss) {
      // Past the line of a boss level the squad no longer steers: the fight holds it.
      ConstanceGame::of(world()).IS_ARC_ARROUND = true;
      // The SlideInput is expected two levels up, on the parent of the runners' parent. If either
      // level or the component is missing, steering is left as it is.
      GameObject* parent = gameObject().parent();
      GameObject* squadRoot = parent ? parent->parent() : nullptr;
      if (auto* slide = squadRoot ? squadRoot->getComponent<Corvane::SlideInput>() : nullptr) slide->setEnabled(false);
    } else {
      ConstanceGame::of(world()).IS_ARC_ARROUND = false;
      ConstanceGame::of(world()).IS_TRIGGER_BONUS = false;
    }
    ConstanceGame::of(world()).IS_TRIGGER_TOWER = false;
  }
}

PLATFORM_REGISTER_COMPONENT(Runner) {
  t.field("animator", &Runner::animator);
  t.field("mCollider", &Runner::mCollider);
  t.field("mRenderer", &Runner::mRenderer);
  t.field("explodeParticles", &Runner::explodeParticles);
  t.field("DieParticles", &Runner::DieParticles);
  t.field("EnemyGunParticles", &Runner::EnemyGunParticles);
  t.field("targeted", &Runner::targeted);
  t.field("obstaclesLayer", &Runner::obstaclesLayer);
  t.field("isContainerBoss", &Runner::isContainerBoss);
  t.field("RunnersParent", &Runner::RunnersParent);
  t.field("RunnersParentTemp", &Runner::RunnersParentTemp);
  t.field("skinned", &Runner::skinned);
  t.field("listMaterialPlayer", &Runner::listMaterialPlayer);
  t.field("CoinFlyWin", &Runner::CoinFlyWin);
  t.field("isCoinFlyWin", &Runner::isCoinFlyWin);
  t.field("posCoinWinRunner", &Runner::posCoinWinRunner);
  t.method("StartRunning", &Runner::StartRunning);
  t.method("StopRunning", &Runner::StopRunning);
  t.method("StartAttacking", &Runner::StartAttacking);
  t.method("StartWin", &Runner::StartWin);
  t.method("SetAsTarget", &Runner::SetAsTarget);
  t.method("IsTargeted", &Runner::IsTargeted);
  t.method("Explode", &Runner::Explode);
  t.method("ExplodeBoss", &Runner::ExplodeBoss);
  t.method("ExplodeEnemyGun", &Runner::ExplodeEnemyGun);
  // Only these three are required; the code tests the other pointers before using them.
  t.check([](const Runner& r) -> std::string {
    if (!r.mCollider || !r.mRenderer || !r.explodeParticles)
      return "mCollider, mRenderer and explodeParticles must be set";
    return "";
  });
}

}  // namespace game
