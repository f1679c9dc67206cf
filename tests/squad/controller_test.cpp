/*
 * Checks how the squad moves: its speed forward, where it stops, how touches and arrow keys steer
 * it, and how the progress bar, the count badge and the loss text follow. The pure math is called
 * directly, while the scene tests set input or the shared ConstanceGame flags first and then step
 * frames, since the controller acts on them during a step. Steering is expected to end at half the
 * road's width less the squad's current radius.
 */
#include <gtest/gtest.h>

#include "level/RoadManager.h"
#include "platform/physics/Colliders.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text3D.h"
#include "squad/squad_scene.h"

namespace {

using game::ConstanceGame;
using game::SquadController;

TEST(SquadControllerMath, ProgressIsTheCoveredFractionOfTheRoad) {
  // The fraction is (z - start) / (finish - start): from 20 to 100 a squad at 60 has covered 40 of
  // 80, which gives 0.5. It isn't capped, so 120 on a road of 100 gives 1.2.
  const std::tuple<float, float, float, float> cases[] = {
      {0, 0, 100, 0.0f}, {0, 50, 100, 0.5f}, {0, 100, 100, 1.0f}, {20, 60, 100, 0.5f}, {0, 120, 100, 1.2f}};
  for (const auto& [start, z, finish, fraction] : cases) {
    EXPECT_FLOAT_EQ(SquadController::progressFraction(start, z, finish), fraction) << z;
  }
}

// With the crossed bounds (1, -1), 0 is below the lower bound and gives 1, while 5 passes that
// test, is above the upper bound and gives -1. std::clamp can't stand in here, because its
// behaviour is undefined when the upper bound is less than the lower.
TEST(SquadControllerMath, ClampTestsTheLowerBoundFirst) {
  // Bounds (-h, h); with h < 0 the bounds cross: -h below -h, h for all others.
  const std::tuple<float, float, float, float> cases[] = {{0, -2, 2, 0}, {-5, -2, 2, -2}, {5, -2, 2, 2},
                                                          {0, 1, -1, 1}, {-5, 1, -1, 1},  {5, 1, -1, -1}};
  for (const auto& [v, lo, hi, out] : cases) EXPECT_EQ(SquadController::clampLowerFirst(v, lo, hi), out) << v;
}

// z after one second of play at the given frame time.
float zAfterOneSecond(float dt) {
  platform::testing::Harness h;
  h.load("Main");
  h.step(1, dt);
  h.component<Corvane::UIManager>("Canvas")->SetGame();
  // Rounded, not cut off: 1 / dt in floats can land just under a whole number, and a lost frame
  // would shorten the second.
  h.step(int(std::lround(1.0f / dt)), dt);
  return h.find("Squad")->position().z;
}

TEST(SquadControllerMotion, ForwardSpeedDoesNotDependOnTheFrameRate) {
  const float at60 = zAfterOneSecond(1.0f / 60.0f);
  EXPECT_GT(at60, 1.0f);
  EXPECT_NEAR(zAfterOneSecond(1.0f / 30.0f), at60, 1e-3f);
  EXPECT_NEAR(zAfterOneSecond(1.0f / 120.0f), at60, 1e-3f);
}

using ControllerScene = game::testing::SquadScene;

TEST_F(ControllerScene, TheProgressBarFollowsTheSquadToTheFinish) {
  ui->SetGame();
  h.step(90);
  const float finishZ = Corvane::RoadManager::GetFinishPosition(h.world).z;
  ASSERT_GT(finishZ, 0.0f);
  const float z = squad->position().z;
  // The plain z / finishZ holds because the run is taken to start at z = 0.
  EXPECT_NEAR(h.component<platform::Slider>("Canvas/Game/ProgressBar")->value, z / finishZ, 1e-4f);
}

// The flags decide which layer can hold the squad. Without the tower flag a boss or the bonus stop
// holds it; with both flags set only a collider on the Tower layer does, and a boss is passed by.
TEST_F(ControllerScene, StopAreasHoldTheSquad) {
  struct Case {
    const char* name;
    bool bonus, tower;
    const char* colliderLayer;  // a collider at the squad's position, or none
    bool moves;
  };
  const Case cases[] = {
      {"free road", false, false, nullptr, true},
      {"boss in reach", false, false, "Boss", false},
      {"tower without the tower flag", false, false, "Tower", true},
      {"finish bonus area", true, false, nullptr, false},
      {"at a tower, tower still far", true, true, nullptr, true},
      {"at a tower, tower in reach", true, true, "Tower", false},
      {"at a tower, a boss does not stop it", true, true, "Boss", true},
  };
  ui->SetGame();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::GameObject* blocker = nullptr;
    if (c.colliderLayer) {
      blocker = h.world.createObject("Blocker");
      blocker->setLayer(h.content.layerIndex(c.colliderLayer));
      blocker->setPosition(squad->position() + platform::Vec3(0, 0, 0.5f));
      blocker->addComponent<platform::BoxCollider>()->setSize(platform::Vec3(0.2f));
    }
    ConstanceGame::of(h.world).IS_TRIGGER_BONUS = c.bonus;
    ConstanceGame::of(h.world).IS_TRIGGER_TOWER = c.tower;
    // Read after the flags and the blocker are in place, so that the single step below shows their
    // effect alone.
    const float z = squad->position().z;
    h.step(1);
    EXPECT_EQ(squad->position().z > z, c.moves);
    if (blocker) h.world.destroy(blocker);
    // One frame without the blocker, so the next case doesn't start beside it.
    h.step(1);
  }
}

TEST_F(ControllerScene, SlidingSteersFromTheTouchDownPointInsideTheRoad) {
  // 720 px wide screen: a slide of the whole width is one slide unit.
  h.touchDown(360, 400);
  h.step(1);
  h.touchMove(360, 400);
  h.step(30);
  EXPECT_NEAR(squad->position().x, 0.0f, 1e-5f) << "a touch that does not move keeps the squad in place";
  // 72 of 720 px is 0.1 slide, so the target is 0.1 * moveCoefficient from where the touch began.
  h.touchMove(360 + 72, 400);  // 0.1 slide
  h.step(60);
  EXPECT_NEAR(squad->position().x, 0.1f * controller->moveCoefficient, 1e-3f);
  h.touchMove(720, 400);
  h.step(60);
  const float h0 = controller->platformWidth * 0.5f - formation->GetSquadRadius();
  EXPECT_NEAR(squad->position().x, h0, 1e-3f) << "held inside the road";
  formation->AddRunners(40, true);
  h.step(60);
  // Computed again because the radius has grown: 0.324 for one runner, 0.324 * sqrt(41), about
  // 2.07, for 41. The finger hasn't moved since, so the squad comes inward only because the limit
  // did.
  const float h1 = controller->platformWidth * 0.5f - formation->GetSquadRadius();
  EXPECT_LT(h1, h0);
  EXPECT_NEAR(squad->position().x, h1, 1e-3f) << "a wider squad is pulled inward by the next drags";
  h.touchUp(720, 400);
  h.step(1);
  EXPECT_FALSE(squad->getComponent<Corvane::SlideInput>()->pressed);
}

// The anchor is stored at 1.5 and the squad then moved to -1, so the two can be told apart. If the
// touch stored a new anchor during the fight, clickedPosition would become -1.
TEST_F(ControllerScene, ATouchDuringAFightKeepsTheAnchor) {
  squad->setPosition({1.5f, 0.0f, 0.0f});
  controller->StoreClickedPosition();
  squad->setPosition({-1.0f, 0.0f, 0.0f});
  ConstanceGame::of(h.world).IS_ARC_ARROUND = true;
  h.touchDown(360, 400);
  h.step(1);
  EXPECT_EQ(controller->clickedPosition.x, 1.5f);
  // A slide of zero makes the anchor itself the target, so the squad goes back to 1.5.
  h.touchMove(360, 400);
  h.step(60);
  EXPECT_NEAR(squad->position().x, 1.5f, 1e-3f) << "steering is relative to the stored anchor";
}

}  // namespace

namespace {

// The desktop's arrow keys steer the running squad, up to the same edge a slide reaches.
TEST_F(ControllerScene, ArrowKeysSteerUpToTheRoadsEdge) {
  ui->SetGame();
  h.step(1);
  EXPECT_FALSE(controller->steered);
  const float edge = controller->platformWidth * 0.5f - formation->GetSquadRadius();
  for (int i = 0; i < 20; ++i) {
    // The axis is injected again before each step, as a key held down would report it.
    h.world.input().injected().setHorizontal(1.0f);
    h.step(1);
  }
  // Key speed is per second, so 20 frames at 1/60 s cover a third of kKeySteerSpeed unless the
  // edge comes first.
  EXPECT_NEAR(squad->position().x, std::min(edge, 20 * SquadController::kKeySteerSpeed / 60.0f), 1e-3f);
  EXPECT_TRUE(controller->steered);
  for (int i = 0; i < 120; ++i) {
    h.world.input().injected().setHorizontal(-1.0f);
    h.step(1);
  }
  EXPECT_NEAR(squad->position().x, -edge, 1e-3f);
  h.world.input().injected().setHorizontal(0.0f);
  h.step(10);
  EXPECT_NEAR(squad->position().x, -edge, 1e-3f) << "no key, no drift";
}

// The count badge of a lone runner sits just over its head, not over the squad's empty centre.
TEST_F(ControllerScene, ALoneRunnersBadgeStandsJustOverIt) {
  h.step(60);
  ASSERT_EQ(shown(), 1);
  const platform::Vec3 runnerAt = formation->gameObject().child(0)->position();
  const platform::Vec3 badgeAt = h.find("Squad/Counter")->position();
  EXPECT_NEAR(badgeAt.x, runnerAt.x, 0.02f);
  EXPECT_NEAR(badgeAt.z, runnerAt.z, 0.02f);
  EXPECT_LT(badgeAt.y - runnerAt.y, 1.6f);
  // 50 bodies for a count of 80: a wide crowd may lift the badge, but not above kCounterHighest.
  squadOf(50, 80);
  h.step(60);
  EXPECT_LE(h.find("Squad/Counter")->position().y - squad->position().y, game::SquadFormation::kCounterHighest);
}

}  // namespace

namespace {

// After NEXT the new level starts over with one runner: that reset floats no "-78" over it.
TEST(CrowdFeedbackLoss, TheNewLevelsResetToOneRunnerIsNoLoss) {
  platform::testing::Harness h;
  h.load("Main");
  h.step(2);
  h.component<Corvane::UIManager>("Canvas")->SetGame();
  ConstanceGame::of(h.world).CURRENT_PLAYER = 79;
  h.step(2);
  h.component<Corvane::UIManager>("Canvas")->SetLevelComplete(3);
  h.step(2);
  h.load("Main");  // what NEXT leads to
  bool lossShown = false;
  for (int i = 0; i < 90; ++i) {
    h.step(1);
    // Looked for after each frame, since a floater could be gone again by the end of the loop.
    for (const auto* text : h.world.findComponents<platform::Text3D>())
      lossShown = lossShown || (text->gameObject().name() == "Floater" && text->text.rfind("-", 0) == 0);
  }
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 1);
  EXPECT_FALSE(lossShown);
}

}  // namespace
