/*
 * Checks which boss a finish area shows for a stored level and how a fight with that boss goes.
 * The table tests store a level, build the finish and look at which objects are active after one
 * step. The fight tests share a fixture with one boss at z 10; addRunners stands runners a unit in
 * front of it and sets the fight flag, after which stepping the harness is enough for strikes to
 * land. Results are read from the runners left, the HP bar, the poses and the level-complete
 * requests.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <set>

#include "enemies/BossControl.h"
#include "enemies/SpawnBossControl.h"
#include "enemies/runners_fixture.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/gfx/Camera.h"
#include "platform/gfx/CameraFollow.h"
#include "platform/gfx/RenderSystem.h"
#include "platform/physics/Colliders.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "squad/Runner.h"
#include "squad/SquadCamera.h"
#include "squad/SquadFormation.h"
#include "support/Harness.h"

namespace game {
namespace {

using platform::GameObject;

// Stored levels count from zero, so level 1 here is the second one a player meets.
struct LevelCase {
  int level;
  int boss;  // index into listBoss, -1 for none shown
  // GoogleTest finds this through the argument's type and prints the level on a failure instead of
  // the struct's raw bytes.
  friend void PrintTo(const LevelCase& c, std::ostream* os) { *os << "level" << c.level; }
};

class BossByLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(BossByLevel, ShowsOnlyTheLevelsBossAndTheBossDoorsOnOddLevels) {
  platform::testing::Harness h;
  h.store.setInt("LEVEL", GetParam().level);
  GameObject* finish = h.content.instantiate(h.world, "RoadFinish");
  h.step();
  auto* spawner = finish->findChild("BossArea")->getComponent<SpawnBossControl>();
  // A boss of -1 equals no index, so on even levels the loop demands that each boss is hidden.
  for (int i = 0; i < int(spawner->listBoss.size()); ++i) {
    EXPECT_EQ(spawner->listBoss[size_t(i)]->activeSelf(), i == GetParam().boss) << "boss " << i;
  }
  EXPECT_EQ(spawner->DoorsFinishParent->activeSelf(), GetParam().boss >= 0);
}

// Odd levels 1 to 9 map to index (level - 1) / 2, so level 7 shows boss 3.
INSTANTIATE_TEST_SUITE_P(Table, BossByLevel,
                         ::testing::Values(LevelCase{0, -1}, LevelCase{2, -1}, LevelCase{4, -1}, LevelCase{1, 0},
                                           LevelCase{3, 1}, LevelCase{5, 2}, LevelCase{7, 3}, LevelCase{9, 4}));

TEST(BossByLevelRandom, FromLevelElevenOneRandomBossShows) {
  std::set<int> seen;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    // The lambda ends one seed's harness before the next is built. Level 11 + 2 * (seed % 3) is
    // 11, 13 or 15: odd, and past the end of the table.
    const int index = [&] {
      platform::testing::Harness h(seed);
      return SpawnBossControl::BossIndexForLevel(11 + 2 * int(seed % 3), 5);
    }();
    ASSERT_GE(index, 0);
    ASSERT_LT(index, 5);
    seen.insert(index);
  }
  // A constant index would pass the range checks above; two different values show that the choice
  // varies.
  EXPECT_GT(seen.size(), 1u);
}

// One boss with runners standing in its trigger volume, the fight flag on.
class BossFight : public ::testing::Test {
 protected:
  void SetUp() override {
    h.store.setInt("LEVEL", 1);
    boss = h.content.instantiate(h.world, "BossFigure");
    boss->setPosition({0, 0, 10});
    control = boss->getComponent<BossControl>();
    bar = boss->findChild("HPCanvas/HPBack/HPBar")->getComponent<platform::Image>();
    Corvane::UIManager::statics(h.world).setLevelCompleteDelegate.add(this, [this](int stars) {
      ++levelCompleteRequests;
      EXPECT_EQ(stars, 3);
    });
  }
  // The delegate's lambda captures the fixture, so it is taken out under the same key before the
  // fixture goes away.
  void TearDown() override { Corvane::UIManager::statics(h.world).setLevelCompleteDelegate.remove(this); }

  void addRunners(int count) {
    testing::bareSquad(h, {0, 0.5f, 9}, count);  // inside the boss's reach
    // Tests that need the boss at rest, with its bar hidden or its weapon arm still, step the
    // world before this flag is set.
    ConstanceGame::of(h.world).IS_ARC_ARROUND = true;
  }
  // Steps until the boss is dead or the time runs out, noting each new bar value.
  std::vector<float> fight(float seconds) {
    std::vector<float> bars{bar->fillAmount};
    // The loop stops on the frame of death, so frames stepped after fight() count from that
    // moment.
    for (int i = 0; i < int(seconds * 60.0f) && !control->isDie; ++i) {
      h.step();
      if (bar->fillAmount != bars.back()) bars.push_back(bar->fillAmount);
    }
    return bars;
  }
  // The parent object must exist, so the tests call this only after addRunners.
  int runnersLeft() { return int(h.world.find("Runners Parent")->childCount()); }

  platform::testing::Harness h;
  GameObject* boss = nullptr;
  BossControl* control = nullptr;
  platform::Image* bar = nullptr;
  int levelCompleteRequests = 0;
};

// Four strikes take one runner each, 6 down to 2, and the fifth ends the boss instead.
TEST_F(BossFight, ADeadBossStrikesNoMoreCheersTheRunnersAndGoesAfterTwoAndAHalfSeconds) {
  addRunners(6);
  fight(15.0f);
  ASSERT_TRUE(control->isDie);
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_ANIM_PLAYER, ANIMATION_PLAYER::WIN);
  EXPECT_EQ(runnersLeft(), 2) << "the fifth strike kills the boss, not the runner";
  h.step(60);
  EXPECT_EQ(runnersLeft(), 2);
  EXPECT_EQ(levelCompleteRequests, 1);
  h.step(82);  // 2.37 s after death
  EXPECT_NE(h.world.find("BossFigure(Clone)"), nullptr);
  // 142 frames are 2.37 s and 152 are 2.53 s, so the two checks close in on 2.5 s from both sides.
  h.step(10);
  EXPECT_EQ(h.world.find("BossFigure(Clone)"), nullptr);
}

// What the player sees of the fifth strike: the bar empty and still up while the level-complete
// panel comes in, the figure staggering and falling, then a burst and a shaken view.
TEST_F(BossFight, TheDefeatShowsTheEmptyBarAFallABurstAndAShake) {
  GameObject* eye = h.world.createObject("Camera");
  auto* follow = eye->addComponent<platform::CameraFollow>();
  follow->target = boss;
  eye->addComponent<SquadCamera>()->follow = follow;
  auto* hpCanvas = platform::Canvas::of(bar->gameObject());
  h.step();
  EXPECT_FALSE(hpCanvas->enabled()) << "no bar before the fight";
  // The standing pose is kept from before the fight, as the fall is measured as an angle away from
  // it.
  const platform::Quat upright = control->look->localRotation();
  addRunners(6);
  fight(15.0f);
  ASSERT_TRUE(control->isDie);
  ConstanceGame::of(h.world).IS_ARC_ARROUND = false;  // as the level-complete screen leaves it
  h.step();
  EXPECT_EQ(bar->fillAmount, 0.0f);
  EXPECT_TRUE(hpCanvas->enabled()) << "the emptied bar is seen";
  h.step(int(BossControl::kStaggerSeconds * 60.0f));
  EXPECT_FALSE(hpCanvas->enabled());
  EXPECT_FALSE(control->defeatBurst->isPlaying()) << "no burst before the fall";
  // int() cuts off part of a frame, so two more are stepped to be sure that the fall is over.
  h.step(int(BossControl::kFallSeconds * 60.0f) + 2);
  EXPECT_GT(glm::angle(upright * glm::inverse(control->look->localRotation())), glm::radians(60.0f)) << "fallen";
  EXPECT_TRUE(control->defeatBurst->isPlaying());
  EXPECT_GT(glm::length(follow->shake), 0.0f);
  h.step(int(BossControl::kShakeSeconds * 60.0f) + 2);
  EXPECT_EQ(follow->shake, platform::Vec3(0.0f)) << "the shake dies away";
}

TEST_F(BossFight, AFreshBossStrikesAtOnceThenRestsBetweenStrikes) {
  addRunners(3);
  h.step(3);
  EXPECT_EQ(runnersLeft(), 2) << "ready from the start";
  h.step(60);  // 1.05 s into the rest
  EXPECT_EQ(runnersLeft(), 2);
  // The second strike must come between frame 63 (1.05 s) and frame 78 (1.3 s).
  h.step(15);
  EXPECT_EQ(runnersLeft(), 1);
}

TEST_F(BossFight, TheLabelledBarHangsOverTheBossWhereverItIsOnScreen) {
  GameObject* camera = h.world.createObject("Camera");
  camera->addComponent<platform::Camera>();
  camera->setPosition({0, 8, -6});
  camera->setRotation(platform::quatFromEulerDegrees({35, 0, 0}));
  auto* rect = boss->findChild("HPCanvas/HPBack")->getComponent<platform::RectTransform>();
  auto* canvas = platform::Canvas::of(rect->gameObject());
  auto* renders = h.world.system<platform::RenderSystem>();
  ASSERT_TRUE(renders && canvas);
  EXPECT_EQ(boss->findChild("HPCanvas/HPBack/Label")->getComponent<platform::Text>()->text, "BOSS");
  ConstanceGame::of(h.world).IS_ARC_ARROUND = true;
  // Lower than any real position, so the first pass of the loop meets the "further right" check.
  float lastX = -1e9f;
  for (float x : {-3.0f, 0.0f, 3.0f}) {
    boss->setPosition({x, 0, 10});
    h.step(2);
    const auto head = renders->worldToScreen(control->hpAnchor->position());
    ASSERT_TRUE(head);
    // The expected place comes from BossControl's own barPosition, so this tests the anchor and
    // scale fed into it, not the formula.
    const platform::Vec2 want = BossControl::barPosition(*head, canvas->scaleFactor());
    EXPECT_NEAR(rect->anchoredPosition.x, want.x, 1e-3f) << x;
    EXPECT_NEAR(rect->anchoredPosition.y, want.y, 1e-3f) << x;
    EXPECT_GT(rect->anchoredPosition.x, lastX) << "follows the boss to the right";
    lastX = rect->anchoredPosition.x;
  }
}

TEST_F(BossFight, EachStrikeSwingsTheWeaponDownAndBackUp) {
  ASSERT_NE(control->weaponArm, nullptr);
  h.step();
  const platform::Quat rest = control->weaponArm->localRotation();
  addRunners(3);
  h.step(8);
  EXPECT_EQ(runnersLeft(), 2);
  EXPECT_GT(glm::angle(rest * glm::inverse(control->weaponArm->localRotation())), glm::radians(30.0f));
  h.world.find("Runners Parent")->setPosition({0, 0.5f, 40});  // out of reach: no second strike
  h.step(int(control->MaxTimerAttack * 60.0f));
  // Compared exactly: an arm that came back only nearly to rest could drift a little further with
  // each strike.
  EXPECT_EQ(control->weaponArm->localRotation(), rest);
}

}  // namespace
}  // namespace game
