/*
 * Checks how the formation turns a runner count into bodies on a spiral: the radius steps, the
 * slots, the cap on shown bodies and the way new ones appear. The count in ConstanceGame has no
 * upper limit here, while the bodies stop at 50 and come from a pool. AddRunners changes both at
 * once; the positions, sizes, counter text and spread then catch up as frames are stepped.
 */
#include <gtest/gtest.h>

#include "platform/gfx/MeshRenderer.h"
#include "platform/ui/Text3D.h"
#include "squad/squad_scene.h"

namespace {

using game::ConstanceGame;
using game::SquadFormation;
using platform::Vec3;

TEST(SquadFormationMath, RadiusFactorSteps) {
  // The pairs sit on both sides of the steps at 60, 100 and 150, where the larger factor already
  // applies at the round number.
  const std::pair<int, float> cases[] = {{0, 0.324f},  {1, 0.324f},  {59, 0.324f}, {60, 0.37f}, {99, 0.37f},
                                         {100, 0.42f}, {149, 0.42f}, {150, 0.5f},  {900, 0.5f}};
  for (const auto& [count, factor] : cases) EXPECT_EQ(SquadFormation::radiusFactorFor(count), factor) << count;
}

TEST(SquadFormationMath, SlotsFollowTheGoldenAngleOnASquareRootRadius) {
  struct Case {
    int index;
    float angleFactor;
    Vec3 slot;
  };
  // n * 137.5 degrees on radius 0.324 * sqrt(n); the first runner is never at the centre.
  const Case cases[] = {{0, 1.0f, {-0.238885f, 0.0f, 0.218881f}},
                        {1, 1.0f, {0.039934f, 0.0f, -0.456469f}},
                        {2, 1.0f, {0.341625f, 0.0f, 0.445215f}},
                        {0, 2.0f, {0.039934f * 0.324f / 0.458205f, 0.0f, -0.456469f * 0.324f / 0.458205f}}};
  // The slot's n is index + 1, so index 0 lies at 137.5 degrees on radius 0.324. An angle factor
  // of 2 turns it to 275 degrees, the direction of index 1, which is why the last row is that slot
  // scaled down from radius 0.458205.
  for (const auto& c : cases) {
    const Vec3 s = SquadFormation::spiralSlot(c.index, 0.324f, c.angleFactor);
    EXPECT_NEAR(s.x, c.slot.x, 1e-4f) << c.index;
    EXPECT_NEAR(s.y, 0.0f, 1e-6f);
    EXPECT_NEAR(s.z, c.slot.z, 1e-4f) << c.index;
  }
}

using FormationScene = game::testing::SquadScene;

TEST_F(FormationScene, ThePoolIsMadeOnceOnTheFirstFrame) {
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 1);
  EXPECT_EQ(shown(), 1);
  // The pool is larger than the cap of 50 shown bodies, and its runners wait inactive.
  ASSERT_EQ(pool->childCount(), 150u);
  for (size_t i = 0; i < pool->childCount(); ++i) {
    EXPECT_EQ(pool->child(i)->name(), "Runner_" + std::to_string(i + 1));
    EXPECT_FALSE(pool->child(i)->activeSelf());
  }
}

TEST_F(FormationScene, CounterGrowsWithoutLimitWhileBodiesStopAtTheCap) {
  formation->AddRunners(39, true);
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 40);
  EXPECT_EQ(shown(), 40);
  // 40 + 30 counts to 70, but only 10 more bodies fit under the cap.
  formation->AddRunners(30, true);
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 70);
  EXPECT_EQ(shown(), 50);
  formation->AddRunners(0, true);
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 70);
  EXPECT_EQ(shown(), 50);
  formation->ShowRunnersByAmount(45, 10);
  EXPECT_EQ(shown(), 50) << "a direct request past the cap does nothing";
  h.step(1);
  EXPECT_EQ(h.component<platform::Text3D>("Squad/Counter")->text, "70");
  EXPECT_EQ(formation->radiusFactor, 0.37f) << "the logical count spreads the bodies";
  // Two different numbers go in: the factor 0.37 follows from the count of 70, the square root
  // from the 50 bodies shown.
  EXPECT_FLOAT_EQ(formation->GetSquadRadius(), 0.37f * std::sqrt(50.0f));
}

TEST_F(FormationScene, ShownRunnersStartAtTheCentreRunAndDriftToTheirSlots) {
  // Away from the origin, so local and world positions can't be confused below.
  squad->setPosition({1.0f, 0.0f, 4.0f});
  formation->AddRunners(9, true);
  game::Runner* added = runner(5);
  EXPECT_EQ(added->gameObject().localPosition(), Vec3(0.0f));
  EXPECT_EQ(added->animationState(), game::Runner::kStateRun);
  h.step(1);
  const Vec3 slot = SquadFormation::spiralSlot(5, 0.324f, 1.0f);
  EXPECT_NEAR(glm::length(added->gameObject().localPosition() - slot * 0.1f), 0.0f, 1e-5f) << "one tenth per frame";
  // Each frame closes a tenth of the gap that is left, so after 121 frames about 0.000003 of it
  // remains.
  h.step(120);
  for (int i = 0; i < shown(); ++i) {
    const Vec3 s = SquadFormation::spiralSlot(i, 0.324f, 1.0f);
    EXPECT_NEAR(glm::length(runner(size_t(i))->gameObject().localPosition() - s), 0.0f, 1e-3f) << i;
  }
}

TEST_F(FormationScene, ShownRunnersPopInAndSettleAtFullSize) {
  const Vec3 full = runner(0)->mRenderer->gameObject().localScale();
  formation->AddRunners(3, true);
  platform::GameObject& body = runner(2)->mRenderer->gameObject();
  EXPECT_EQ(body.localScale(), full * game::Runner::kPopFrom);
  EXPECT_EQ(runner(2)->gameObject().localScale(), Vec3(1.0f)) << "the runner itself keeps its size";
  h.step(6);
  EXPECT_GT(body.localScale().x, full.x * game::Runner::kPopFrom);
  float most = 0.0f;
  // The size is read before each step, so the peak between the start and the settled size isn't
  // missed.
  for (int i = 0; i < 30; ++i, h.step(1)) most = std::max(most, body.localScale().x);
  EXPECT_GT(most, full.x) << "it overshoots";
  EXPECT_EQ(body.localScale(), full) << "and ends at exactly full size";
}

TEST_F(FormationScene, AnEmptyCountDestroysTheSquadAndEndsTheRun) {
  ui->SetGame();
  formation->AddRunners(4, true);
  // Set behind the formation's back, without a runner dying: the formation itself has to notice
  // the zero, clear the bodies and end the run.
  ConstanceGame::of(h.world).CURRENT_PLAYER = 0;
  h.step(2);
  EXPECT_EQ(shown(), 0);
  EXPECT_EQ(Corvane::UIManager::statics(h.world).gameState, Corvane::UIManager::GameState::GAMEOVER);
  EXPECT_EQ(formation->squadAmountText->text, "0");  // hidden with the end screen, still up to date
}

}  // namespace
