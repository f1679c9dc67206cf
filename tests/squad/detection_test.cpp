/*
 * Places the squad near gates, the finish and the boss line and checks what touching them does to
 * the crowd count, the gift area and the end of the level. A test calls start() first, which loads
 * the level and enters the run; until then the squad and detection pointers are null. Results are
 * read from the shared ConstanceGame flags, from UIManager, and from a counter fed by the
 * level-complete delegate.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "level/Door.h"
#include "level/RoadManager.h"
#include "platform/physics/Colliders.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "squad/SlideInput.h"
#include "squad/SquadDetection.h"
#include "support/Harness.h"

namespace game {
namespace {

using Corvane::UIManager;
using platform::GameObject;

// The real game scene in the run, its squad placed where each case needs it.
class Detection : public ::testing::Test {
 protected:
  void start(int level) {
    // Stored before the load, so that the scene comes up with this level.
    h.store.setInt("LEVEL", level);
    h.load("Main");
    h.step();
    squad = h.find("Squad");
    detection = h.component<SquadDetection>("Squad/SquadDetection");
    UIManager::statics(h.world).setLevelCompleteDelegate.add(this,
                                                             std::function<void(int)>([this](int) { ++requests; }));
    UIManager::statics(h.world).instance->SetGame();
  }
  // The callback holds this fixture's pointer, so it's removed under the same key before the
  // fixture goes away.
  void TearDown() override { UIManager::statics(h.world).setLevelCompleteDelegate.remove(this); }
  void placeSquad(float x, float z) { squad->setPosition({x, 0, z}); }
  float finishZ() { return Corvane::RoadManager::GetFinishPosition(h.world).z; }
  Door* firstDoor() {
    Door* nearest = nullptr;
    for (Door* d : h.world.findComponents<Door>()) {
      if (!nearest || d->gameObject().position().z < nearest->gameObject().position().z) nearest = d;
    }
    return nearest;
  }

  platform::testing::Harness h;
  GameObject* squad = nullptr;
  SquadDetection* detection = nullptr;
  int requests = 0;
};

TEST_F(Detection, AGatePairGrowsTheCrowdOnceByTheSideTouched) {
  start(0);
  Door* door = firstDoor();
  ASSERT_NE(door, nullptr);
  const GameObject& left = door->doorsColliders[1]->gameObject();
  // Collider 1 belongs to the left bonus. The expected count is worked out from the one runner the
  // level starts with.
  const int expected = 1 + BonusUtils::GetRunnersAmountToAdd(1, door->leftBonus);
  placeSquad(left.position().x, door->gameObject().position().z - 2.0f);
  h.step(60);
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, expected);
  // Both gates go off, not just the touched one; otherwise the squad could collect from the pair
  // again while it passes through.
  for (auto* gate : door->doorsColliders) EXPECT_FALSE(gate->enabled());
}

TEST_F(Detection, TheGiftAreaStaysHiddenUntilTheFinishStop) {
  start(0);
  ASSERT_TRUE(detection->GiftBonusRoot);
  EXPECT_FALSE(detection->GiftBonusRoot->activeSelf());
  EXPECT_EQ(h.find("GiftBonusRoot"), nullptr) << "hidden objects are not found by name";
  placeSquad(0, finishZ() + 2.0f);
  h.step(90);
  EXPECT_TRUE(ConstanceGame::of(h.world).IS_TRIGGER_BONUS) << "the runners touch CenterFinish";
  EXPECT_TRUE(detection->bonusRunner);
  EXPECT_TRUE(detection->GiftBonusRoot->activeSelf());
  const float heldAt = squad->position().z;
  h.step(30);
  // Exact equality is meant: a held squad doesn't creep forward at all.
  EXPECT_EQ(squad->position().z, heldAt) << "the squad is held";
}

// A stop at a tower shows no gift and keeps the gift step for the finish.
TEST_F(Detection, AStopAtATowerKeepsTheGiftStepForTheFinish) {
  start(0);
  ConstanceGame::of(h.world).IS_TRIGGER_BONUS = ConstanceGame::of(h.world).IS_TRIGGER_TOWER = true;
  h.step();
  EXPECT_FALSE(detection->bonusRunner);
  EXPECT_FALSE(detection->GiftBonusRoot->activeSelf());
  // Only the tower flag is cleared. The bonus flag is still set, so the next frame counts as the
  // stop at the finish and the gift appears.
  ConstanceGame::of(h.world).IS_TRIGGER_TOWER = false;
  h.step();
  EXPECT_TRUE(detection->bonusRunner);
  EXPECT_TRUE(detection->GiftBonusRoot->activeSelf());
}

struct FinishCase {
  int level;
  bool completes;
  friend void PrintTo(const FinishCase& c, std::ostream* os) { *os << "level" << c.level; }
};

// The fixture already derives from Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class FinishLineByLevel : public Detection, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FinishLineByLevel, CompletesOnlyLevelsWithoutABossAndAsksOnce) {
  start(GetParam().level);
  ConstanceGame::of(h.world).IS_EXIT_BONUS = true;  // the gift is taken; the squad runs on past the line
  placeSquad(0, finishZ() + 11.0f);
  h.step(60);  // across the line at +14, short of a boss
  // The squad starts 3 units short of the line. A counter is used and not a flag, so a request
  // repeated in later frames would show up as 2 or more.
  EXPECT_EQ(requests, GetParam().completes ? 1 : 0);
  EXPECT_EQ(UIManager::IsLevelComplete(h.world), GetParam().completes);
  EXPECT_EQ(h.find("WinObject") != nullptr, GetParam().completes);
  if (!GetParam().completes) {
    EXPECT_TRUE(ConstanceGame::of(h.world).IS_ARC_ARROUND);
    EXPECT_FALSE(squad->getComponent<Corvane::SlideInput>()->enabled()) << "no steering in the fight";
  }
}

// Of these levels only 1 has a boss, so only there does crossing the line start a fight and not
// complete the level.
INSTANTIATE_TEST_SUITE_P(Table, FinishLineByLevel,
                         ::testing::Values(FinishCase{0, true}, FinishCase{1, false}, FinishCase{4, true}));

TEST_F(Detection, NothingIsSensedOutsideTheRun) {
  start(0);
  UIManager::statics(h.world).instance->SetMenu();
  Door* door = firstDoor();
  // Right at the gates' own z, where a squad in the run would trigger one; the menu state alone
  // keeps the count at 1.
  placeSquad(1.5f, door->gameObject().position().z);
  h.step(10);
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 1);
  EXPECT_TRUE(door->doorsColliders[0]->enabled());
}

}  // namespace
}  // namespace game
