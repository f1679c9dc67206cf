/*
 * Keeps a crowd of runner bodies in a spiral around this object and moves hidden ones in from a
 * pool as the squad grows. Two numbers run side by side: the logical count in ConstanceGame, which
 * gates and prizes change, and the bodies that are children here, which AddRunners holds to
 * MAX_PLAYER. Each update picks the spiral's scale, eases the bodies towards their slots, then
 * places the label from the result and ends the game when the logical count is used up.
 */
#include "squad/SquadFormation.h"

#include <algorithm>

#include <cmath>
#include <cstdint>

#include "level/TriggerLockControl.h"
#include "platform/core/World.h"
#include "platform/data/Content.h"
#include "platform/data/Reflect.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/ui/Text3D.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "squad/Runner.h"

namespace game {

using platform::GameObject;
using platform::Vec3;

// The scale steps up with the crowd, so the rim jumps at a threshold: 59 runners reach 0.324 *
// sqrt(59), about 2.49, and 60 reach 0.37 * sqrt(60), about 2.87.
float SquadFormation::radiusFactorFor(int count) {
  if (count >= 150) return 0.5f;
  if (count >= 100) return 0.42f;
  if (count >= 60) return 0.37f;
  return 0.324f;
}

// The radius grows with the square root of n, which keeps the area per runner even. Index 3 at
// radius 0.324 and angle 1 has n = 4, so it lies 0.648 out at 4 * 137.5 = 550 degrees, the same as
// 190. Counting from 1 keeps the first runner off the centre.
Vec3 SquadFormation::spiralSlot(int index, float radius, float angle) {
  const float n = float(index + 1);
  const float step = angle * kGoldenAngleDegrees * kDegToRad;
  const float a = n * step;
  const float r = radius * std::sqrt(n);
  return {r * std::cos(a), 0.0f, r * std::sin(a)};
}

int SquadFormation::runnerCount() const { return int(gameObject().childCount()); }

// Pairs with onDisable: a disabled formation takes no prizes, and the subscription does not
// outlive it.
void SquadFormation::onEnable() {
  TriggerLockControl::statics(world()).OnPrizeWon.add(this, &SquadFormation::OnPrizeWon);
}
void SquadFormation::onDisable() {
  TriggerLockControl::statics(world()).OnPrizeWon.remove(this, &SquadFormation::OnPrizeWon);
}

// The gift pointer's prize goes to the squad on "Runners Parent".
void SquadFormation::OnPrizeWon(int prize) {
  if (gameObject().name() == "Runners Parent") AddRunners(prize, true);
}

void SquadFormation::onStart() {
  if (!isPlayer) return;
  ConstanceGame::of(world()).CURRENT_PLAYER = 1;
  // The pool is filled only when empty, with three bodies for each one that may be shown.
  // ShowRunnersByAmount uses the same factor as its scan limit.
  if (Parent_Runner_Temp && Parent_Runner_Temp->childCount() == 0) {
    AddRunnersBeginInit(ConstanceGame::of(world()).MAX_PLAYER * 3);
  }
}

void SquadFormation::AddRunnersBeginInit(int amount) {
  if (runnerPrefab.empty()) return;
  // Runners move between the two parents during the run, so either may come to hold all of them
  // (the scene's own runners too): the room is made here, once.
  const size_t all =
      gameObject().childCount() + (Parent_Runner_Temp ? Parent_Runner_Temp->childCount() : 0) + std::size_t(amount);
  gameObject().reserveChildren(all);
  if (Parent_Runner_Temp) Parent_Runner_Temp->reserveChildren(all);
  for (int i = 1; i <= amount; ++i) {
    GameObject* runner = platform::instantiate(runnerPrefab, &gameObject());
    if (!runner) return;  // the content layer has logged why
    // Packed runners touch all the time; nothing reacts to that, so the pairs are not tracked.
    if (i == 1) platform::PhysicsSystem::in(world()).setLayersCollide(runner->layer(), runner->layer(), false);
    // Runners are hidden before they go to the pool, because ShowRunnersByAmount takes only
    // inactive ones.
    runner->setActive(false);
    runner->setName("Runner_" + std::to_string(i));
    runner->setParent(Parent_Runner_Temp, true);
  }
}

void SquadFormation::AddRunners(int amount, bool isAddTextNumber) {
  if (isAddTextNumber) {
    int& count = ConstanceGame::of(world()).CURRENT_PLAYER;
    // A count at the top of the int's range stays there instead of wrapping.
    count = int(std::clamp<int64_t>(int64_t(count) + amount, INT32_MIN, INT32_MAX));
  }
  const int c = runnerCount();
  const int max = ConstanceGame::of(world()).MAX_PLAYER;
  // Cuts the request to the free places: with 30 shown, a maximum of 50 and an amount of 40, 20
  // bodies appear while the count still rises by 40. A negative amount lowers the count but moves
  // no body, as the loop that shows them does not run.
  ShowRunnersByAmount(c, c + amount <= max ? amount : max - c);
}

void SquadFormation::ShowRunnersByAmount(int currentRunner, int amount) {
  if (currentRunner + amount > ConstanceGame::of(world()).MAX_PLAYER || !Parent_Runner_Temp) return;
  const int scanLimit = ConstanceGame::of(world()).MAX_PLAYER * 3;
  GameObject& squad = gameObject();
  int moved = 0;
  size_t index = 0;
  // Moving a runner out of the pool shifts the later ones down, so index only advances past
  // runners that stay.
  for (int examined = 0; examined < scanLimit && moved < amount && index < Parent_Runner_Temp->childCount();
       ++examined) {
    GameObject* candidate = Parent_Runner_Temp->child(index);
    Runner* runner = candidate->getComponent<Runner>();
    // Active runners and those without a Runner or a renderer stay in the pool and are passed
    // over.
    if (candidate->activeSelf() || !runner || !runner->mRenderer) {
      ++index;
      continue;
    }
    candidate->setParent(&squad, true);
    // A new body starts at the squad's centre, and FermatSpiralPlacement draws it out to its slot
    // over the next frames.
    candidate->setPosition(squad.position());
    candidate->setActive(true);
    runner->PopIn(popSeconds);
    runner->StartRunning();
    ++moved;
  }
}

std::size_t SquadFormation::collidersNear(const Vec3& at, float radius, platform::LayerMask mask,
                                          std::vector<platform::Collider*>& out) {
  // The reach covers the whole spiral plus the margin: 100 runners at 0.42 give 4.2 + 1 = 5.2. A
  // runner further out than that could miss colliders close to it.
  const float reach = radiusFactor * std::sqrt(float(gameObject().childCount())) + kQueryAreaMargin;
  return platform::PhysicsSystem::in(world()).overlapSphere(queryArea_, gameObject().position(), reach, at, radius,
                                                            mask.bits, out);
}

// Equals the distance of the last runner's slot, as spiralSlot uses n = count there. It goes by
// bodies shown, not the logical count, and is 0 with none.
float SquadFormation::GetSquadRadius() const { return radiusFactor * std::sqrt(float(runnerCount())); }

void SquadFormation::DestroyAllRunner() {
  for (GameObject* runner : gameObject().children()) world().destroy(runner);
}

void SquadFormation::FermatSpiralPlacement() {
  // The player's spacing follows the logical count, which may be above the number of bodies shown.
  const int count = isPlayer ? ConstanceGame::of(world()).CURRENT_PLAYER : runnerCount();
  radiusFactor = radiusFactorFor(count);
  const auto& runners = gameObject().children();
  for (size_t i = 0; i < runners.size(); ++i) {
    GameObject* runner = runners[i];
    const Vec3 slot = spiralSlot(int(i), radiusFactor, angleFactor);
    // Each frame covers a tenth of the remaining way, so about 35% of it is left after ten frames.
    runner->setLocalPosition(glm::mix(runner->localPosition(), slot, kPlacementLerp));
  }
}

// Just over the heads of the runners shown, above their middle: a lone runner stands off the
// squad's centre in its spiral slot, and a small crowd is short.
void SquadFormation::PlaceCounter() {
  GameObject& badge = squadAmountText->gameObject();
  const auto& runners = gameObject().children();
  // The badge has to be a sibling of the squad, since its local position is built from the
  // squad's. With no runners there is no middle to divide for, so it stays where it was.
  if (badge.parent() != gameObject().parent() || runners.empty()) return;
  Vec3 middle(0.0f);
  for (GameObject* runner : runners) middle += runner->localPosition();
  middle = middle / float(runners.size()) + gameObject().localPosition();
  // A radius of 1.62 gives 1.3 + 0.45 * 1.62, about 2.03. The cap takes over from a radius of
  // about 2.89.
  const float height = std::min(kCounterLowest + kCounterRise * GetSquadRadius(), kCounterHighest);
  badge.setLocalPosition({middle.x, height, middle.z});
}

void SquadFormation::onUpdate() {
  // Comes first, because the label below reads the radius factor and the runner positions it sets.
  FermatSpiralPlacement();
  if (squadAmountText) {
    const int shown = isPlayer ? ConstanceGame::of(world()).CURRENT_PLAYER : runnerCount();
    squadAmountText->text = std::to_string(shown);
    PlaceCounter();
  }
  if (ConstanceGame::of(world()).CURRENT_PLAYER <= 0) {
    DestroyAllRunner();
    Corvane::UIManager::statics(world()).setGameoverDelegate.invoke();
  }
}

PLATFORM_REGISTER_COMPONENT(SquadFormation) {
  t.field("squadAmountText", &SquadFormation::squadAmountText);
  t.field("radiusFactor", &SquadFormation::radiusFactor);
  t.field("angleFactor", &SquadFormation::angleFactor);
  t.field("runnerPrefab", &SquadFormation::runnerPrefab);
  t.field("isPlayer", &SquadFormation::isPlayer);
  t.field("Parent_Runner_Temp", &SquadFormation::Parent_Runner_Temp);
  t.field("popSeconds", &SquadFormation::popSeconds);
  // The bound name takes one argument: it leads to the counted form, which also raises the logical
  // count.
  t.method("AddRunners", &SquadFormation::AddRunnersCounted);
  t.method("AddRunnersBeginInit", &SquadFormation::AddRunnersBeginInit);
  t.method("GetSquadRadius", &SquadFormation::GetSquadRadius);
  t.method("DestroyAllRunner", &SquadFormation::DestroyAllRunner);
  t.method("FermatSpiralPlacement", &SquadFormation::FermatSpiralPlacement);
  t.check([](const SquadFormation& f) -> std::string {
    return f.isPlayer && !f.Parent_Runner_Temp ? "the player's formation needs Parent_Runner_Temp" : "";
  });
}

}  // namespace game
