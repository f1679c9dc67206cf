/*
 * Exercises the finish bonus, where a pointer slides over prize zones and a tap takes the prize
 * below it. The GiftPointer cases switch the slide off, park the pointer by hand, tap, and then
 * read the runner count, the flags in ConstanceGame and the log. The GiftSlide cases leave the
 * slide running and measure its step, its turning point and its timing. A last case covers the
 * spawner that fills the finish with decoration.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "level/BonusFinishControl.h"
#include "level/GroupSpawner.h"
#include "level/TriggerLockControl.h"
#include "platform/core/Log.h"
#include "platform/physics/Colliders.h"
#include "run/ConstanceGame.h"
#include "squad/SquadFormation.h"
#include "support/Harness.h"

namespace game {
namespace {

using platform::GameObject;

// The finish piece alone with a squad container for the prize; the pointer is held still by
// switching its slide off so each case can park it over one zone.
class GiftPointer : public ::testing::Test {
 protected:
  void SetUp() override {
    h.world.createObject("Runners Parent")->addComponent<SquadFormation>();
    finish = h.content.instantiate(h.world, "RoadFinish");
    pointer = finish->findChild("GiftBonusRoot/PointerRoot/Pointer");
    lock = pointer->getComponent<TriggerLockControl>();
    // Switched off before the first step, so the slide never gets a frame in which to move the
    // pointer away from where a case puts it.
    finish->findChild("GiftBonusRoot")->getComponent<BonusFinishControl>()->setEnabled(false);
    // Ten runners are the base for the later sums, and the raised flag marks the bonus as running;
    // a granted prize lowers it again.
    ConstanceGame::of(h.world).CURRENT_PLAYER = 10;
    ConstanceGame::of(h.world).IS_TRIGGER_BONUS = true;
    h.step();
  }
  void parkOver(const char* zone) {
    const platform::Vec3 at = finish->findChild(std::string("GiftBonusRoot/") + zone)->position();
    // Only x is taken from the zone. The pointer keeps its own height and depth, and the three
    // steps give the physics time to report the new contact.
    pointer->setPosition({at.x, pointer->position().y, pointer->position().z});
    h.step(3);
  }
  void tap() {
    // Press and release need a frame between them to be seen as separate events. The three frames
    // after the release let the prize be granted before the caller checks.
    h.touchDown(360, 640);
    h.step();
    h.touchUp(360, 640);
    h.step(3);
  }
  int logged(const std::string& line) {
    int n = 0;
    // Adds one for each line whose whole text matches, so a prize logged twice gives 2 and fails a
    // check for 1.
    for (const auto& l : platform::Log::lines()) n += l.text == line;
    return n;
  }

  platform::testing::Harness h;
  GameObject* finish = nullptr;
  GameObject* pointer = nullptr;
  TriggerLockControl* lock = nullptr;
};

struct ZoneCase {
  const char* zone;
  int prize;
  friend void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.zone; }
};

class GiftZones : public GiftPointer, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(GiftZones, ATapOverAZoneGrantsItsPrizeOnceAndReleasesTheSquad) {
  // Resting on the zone is not enough: the count must still be 10 here, and only the tap changes
  // it, for example to 10 + 40 = 50 over PlaneBonus1.
  parkOver(GetParam().zone);
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 10) << "no prize before the tap";
  tap();
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 10 + GetParam().prize);
  EXPECT_EQ(logged("giftRunner: " + std::to_string(GetParam().prize)), 1);
  EXPECT_TRUE(lock->isStopMove);
  EXPECT_TRUE(ConstanceGame::of(h.world).IS_EXIT_BONUS);
  EXPECT_FALSE(ConstanceGame::of(h.world).IS_TRIGGER_BONUS);
  EXPECT_FALSE(pointer->getComponent<platform::Collider>()->enabled());

  // Tries both ways to win again, a new tap on the same zone and then a move to another one. The
  // total has to stay put.
  tap();
  parkOver("PlaneBonus2");
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 10 + GetParam().prize)
      << "a second tap or contact grants nothing";
}

INSTANTIATE_TEST_SUITE_P(Table, GiftZones,
                         ::testing::Values(ZoneCase{"PlaneBonus", 20}, ZoneCase{"PlaneBonus1", 40},
                                           ZoneCase{"PlaneBonus2", 30}));

TEST_F(GiftPointer, ZonesTouchedBeforeTheTapAreIgnored) {
  for (const char* zone : {"PlaneBonus", "PlaneBonus1", "PlaneBonus2"}) parkOver(zone);
  EXPECT_FALSE(lock->isStopMove);
  EXPECT_EQ(lock->count, 0);
  EXPECT_FALSE(platform::Log::contains("giftRunner"));
}

TEST_F(GiftPointer, ANonPrizeTriggerStopsThePointerWithoutAPrize) {
  GameObject* rail = h.world.createObject("Rail");
  rail->setPosition({6, pointer->position().y, pointer->position().z});
  // A trigger that is not a prize zone. The tap still locks the pointer and logs a prize of 0, but
  // isSelected stays false and IS_TRIGGER_BONUS stays raised, unlike after a real prize.
  rail->addComponent<platform::BoxCollider>()->setIsTrigger(true);
  pointer->setPosition({6, pointer->position().y, pointer->position().z});
  tap();
  EXPECT_EQ(logged("giftRunner: 0"), 1);
  EXPECT_TRUE(lock->isStopMove);
  EXPECT_FALSE(lock->isSelected);
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 10);
  EXPECT_TRUE(ConstanceGame::of(h.world).IS_TRIGGER_BONUS);
}

TEST_F(GiftPointer, ThePointerGoesAwayOneSecondAfterThePrize) {
  parkOver("PlaneBonus1");
  tap();
  ASSERT_TRUE(lock->isSelected);
  // tap() has already run four frames, so at most 54 have passed since the prize, or 0.9 s. The
  // next 12 bring it to at least 62, just over one second.
  h.step(50);  // 0.83 s
  EXPECT_NE(h.world.find("PointerRoot"), nullptr);
  h.step(12);
  EXPECT_EQ(h.world.find("PointerRoot"), nullptr);
}

TEST(GiftSlide, MovesAFixedStepPerFrameAndTurnsWithinATenthOfTheEnd) {
  platform::testing::Harness h;
  GameObject* finish = h.content.instantiate(h.world, "RoadFinish");
  GameObject* pointer = finish->findChild("GiftBonusRoot/PointerRoot/Pointer");
  auto* slide = finish->findChild("GiftBonusRoot")->getComponent<BonusFinishControl>();
  const float left = slide->listPointMove[0]->position().x;
  const float right = slide->listPointMove[1]->position().x;
  const float speed = slide->speed;
  h.step();
  EXPECT_NEAR(pointer->position().x, left + speed, 1e-4f);
  float maxX = -1e9f;
  // Frames for one full crossing plus ten more, so the pointer has time to reach the far end and
  // start back.
  const int frames = int((right - left) / speed) + 10;
  for (int i = 0; i < frames; ++i) {
    h.step(1, 1.0f / 20.0f);  // the step is per frame, whatever the frame time
    maxX = std::max(maxX, pointer->position().x);
  }
  EXPECT_LE(maxX, right + 1e-4f);
  // The turn comes within 0.1 of the end, and one more step of slack covers where the last frame
  // happened to land.
  EXPECT_GT(maxX, right - 0.1f - speed);
  EXPECT_LT(pointer->position().x, maxX) << "it turned back";
}

// At 60 fps a player needs most of a second to see the pointer cross a zone and tap.
TEST(GiftSlide, ASweepLastsLongEnoughToAimAndTapIsPromptedUntilTheTap) {
  platform::testing::Harness h;
  GameObject* finish = h.content.instantiate(h.world, "RoadFinish");
  auto* slide = finish->findChild("GiftBonusRoot")->getComponent<BonusFinishControl>();
  const float sweep = slide->listPointMove[1]->position().x - slide->listPointMove[0]->position().x;
  // Distance over speed gives frames, and dividing by 60 gives seconds. A sweep of 6 units would
  // allow a speed of at most 0.1, since 6 / 0.1 = 60 frames.
  EXPECT_GE(sweep / slide->speed / 60.0f, 1.0f) << "seconds for one sweep";
  const float zone = finish->findChild("GiftBonusRoot/PlaneBonus1")->getComponent<platform::BoxCollider>()->size().x;
  EXPECT_GE(zone / slide->speed / 60.0f, 0.3f) << "seconds over the best zone";

  GameObject* prompt = slide->tapPrompt.get();
  ASSERT_NE(prompt, nullptr);
  h.step(10);
  EXPECT_TRUE(prompt->activeSelf());
  // Two samples five frames apart are enough to show the pulse, because a still prompt would keep
  // exactly the same scale.
  const float a = prompt->localScale().x;
  h.step(5);
  EXPECT_NE(prompt->localScale().x, a) << "it pulses";
  h.touchDown(360, 640);
  h.step();
  h.touchUp(360, 640);
  h.step();
  EXPECT_FALSE(prompt->activeSelf());
}

TEST(GroupSpawnerTest, FillsItsParentAndLeavesOnceTheCopiesAreGone) {
  platform::testing::Harness h;
  GameObject* finish = h.content.instantiate(h.world, "RoadFinish");
  // The copies go into Items, while the spawner itself sits beside it under Decor. Once the four
  // copies are destroyed, the spawner's object must be gone within two frames.
  GameObject* items = finish->findChild("Decor/Items");
  h.step();
  ASSERT_EQ(items->childCount(), 4u);
  EXPECT_EQ(items->child(0)->name(), "FinishDecor(Clone)");
  for (GameObject* copy : items->children()) h.world.destroy(copy);
  h.step(2);
  EXPECT_EQ(finish->findChild("Decor/DecorSpawner"), nullptr);
}

}  // namespace
}  // namespace game
