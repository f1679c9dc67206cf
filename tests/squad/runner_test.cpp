/*
 * Follows single runners through death, contacts, skins and animation, and checks what each event
 * does to the bodies shown and to the state shared in ConstanceGame. A death lowers the count and
 * moves the runner to the pool at once, but the runner stays active for 1.5 seconds so its
 * particles can play. squadOf sets the bodies shown and the count separately, because replacements
 * depend on the difference. At 60 frames a second, the step counts are chosen to fall just before
 * or after such a wait.
 */
#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/physics/Colliders.h"
#include "squad/SquadAnimator.h"
#include "squad/squad_scene.h"

namespace {

using game::ANIMATION_PLAYER;
using game::ConstanceGame;
using game::Runner;
using RunnerScene = game::testing::SquadScene;

TEST_F(RunnerScene, ADeadRunnerReturnsToThePoolAfterOneAndAHalfSeconds) {
  ui->SetGame();
  squadOf(10, 10);
  Runner* r = runner(3);
  r->Explode();
  // The move to the pool comes at once, before the wait is over. That takes the runner out of the
  // shown ones, and indexes such as runner(3) now mean another body.
  EXPECT_EQ(r->gameObject().parent(), pool);
  EXPECT_FALSE(r->mCollider->enabled());
  EXPECT_FALSE(r->mRenderer->enabled());
  EXPECT_TRUE(r->explodeParticles->isPlaying());
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 9);
  EXPECT_EQ(shown(), 9) << "as many shown as counted: no replacement";
  h.step(84);  // 1.4 s
  EXPECT_TRUE(r->gameObject().activeSelf());
  // 96 frames make 1.6 s, just past the wait of 90 frames. Collider and renderer must be on again
  // by then, or the runner's next use would be unseen and untouchable.
  h.step(12);
  EXPECT_FALSE(r->gameObject().activeSelf());
  EXPECT_TRUE(r->mCollider->enabled());
  EXPECT_TRUE(r->mRenderer->enabled());
  EXPECT_EQ(r->animationState(), Runner::kStateRun);
  formation->AddRunners(1, false);
  EXPECT_EQ(shown(), 10) << "the pooled runner can be shown again";
}

TEST_F(RunnerScene, ARunnerHitInTheFrameItIsShownStillGoesToThePool) {
  formation->AddRunners(1, true);
  Runner* fresh = runner(1);
  // No frame is stepped between showing and hitting, so the death can't rely on anything a first
  // update would set up.
  fresh->Explode();
  EXPECT_EQ(fresh->gameObject().parent(), pool);
  EXPECT_EQ(shown(), 1);
}

TEST_F(RunnerScene, ASecondDeathRestartsTheWait) {
  squadOf(5, 5);
  Runner* r = runner(0);
  r->Explode();
  h.step(60);
  r->ExplodeBoss();
  // 60 + 42 frames are 1.7 s after the first death but only 0.7 s after the second, so a wait left
  // over from the first would already have hidden the runner.
  h.step(42);  // 1.7 s after the first death
  EXPECT_TRUE(r->gameObject().activeSelf()) << "the first wait was cancelled";
  EXPECT_TRUE(r->hidePending());
  h.step(60);
  EXPECT_FALSE(r->gameObject().activeSelf());
  EXPECT_FALSE(r->hidePending());
}

TEST_F(RunnerScene, AHitOnAPooledRunnerChangesNothing) {
  ui->SetGame();
  squadOf(5, 5);
  Runner* r = runner(0);
  r->Explode();
  h.step(100);  // back in the pool
  ASSERT_FALSE(r->gameObject().activeSelf());
  // An inactive runner must ignore the hit: otherwise the count would drop for a body that isn't
  // in the squad, and its collider and renderer would be switched off in the pool.
  r->Explode();  // an enemy that chased it reaches the spot where it died
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 4);
  EXPECT_EQ(shown(), 4);
  EXPECT_FALSE(r->hidePending());
  EXPECT_TRUE(r->mCollider->enabled());
  EXPECT_TRUE(r->mRenderer->enabled()) << "its next use shows a whole runner";
}

TEST_F(RunnerScene, DeathsBringReplacementsWhileMoreAreCountedThanShown) {
  struct Case {
    int shown, count;
    int shownAfter, countAfter;
  };
  // A replacement comes only if the count exceeds the bodies shown. With 49 shown of 60 the death
  // leaves 48 and one is added, giving 49; with 10 of 10 nothing is left to add, giving 9.
  const Case cases[] = {
      {50, 60, 49, 59},  // still counted at the cap check: none gets through
      {49, 60, 49, 59}, {10, 20, 10, 19}, {10, 10, 9, 9}, {50, 50, 49, 49},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.shown) + " shown, " + std::to_string(c.count) + " counted");
    // A fresh scene for each case, so deaths and pool changes don't carry over.
    loadMain();
    squadOf(c.shown, c.count);
    runner(0)->Explode();
    EXPECT_EQ(shown(), c.shownAfter);
    EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, c.countAfter);
  }
}

TEST_F(RunnerScene, TheLastDeathLeavesGameOverToTheFormationAndADeathAtZeroAsksAtOnce) {
  ui->SetGame();
  // Two bodies for a count of 1, so that a runner is still there to die once the count is 0.
  squadOf(2, 1);
  runner(0)->Explode();
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 0);
  // No frame has been stepped yet, so the formation hasn't had its turn to see the zero and end
  // the run.
  EXPECT_TRUE(Corvane::UIManager::IsGame(h.world)) << "the count was 1 at the death";
  runner(0)->Explode();
  EXPECT_EQ(Corvane::UIManager::statics(h.world).gameState, Corvane::UIManager::GameState::GAMEOVER);
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 0) << "never below 0";
}

TEST_F(RunnerScene, RunnersDieOnObstacles) {
  ui->SetGame();
  squadOf(8, 8);
  // A second for the runners to spread out to their slots; the block is so narrow that it's meant
  // for the one at its place.
  h.step(60);
  auto* block = h.world.createObject("Block");
  block->setLayer(h.content.layerIndex("Obstacle"));
  block->setPosition(runner(2)->gameObject().position());
  block->addComponent<platform::BoxCollider>()->setSize(platform::Vec3(0.05f, 1.0f, 0.05f));
  h.step(1);
  // A range and not 7, since a neighbour may touch the block in the same frame.
  EXPECT_LT(ConstanceGame::of(h.world).CURRENT_PLAYER, 8);
  EXPECT_GT(ConstanceGame::of(h.world).CURRENT_PLAYER, 0);
}

TEST_F(RunnerScene, LivingRunnersFollowTheSquadAnimation) {
  squadOf(3, 3);
  runner(1)->Explode();  // now runner(1) is the former third; the dead one sits in the pool
  // The runner that died last is the last child of the pool.
  Runner* dying = pool->child(pool->childCount() - 1)->getComponent<Runner>();
  // Idle is a state that none of the commands below leads to, so any change to the dying runner
  // would show.
  dying->StopRunning();
  const std::pair<ANIMATION_PLAYER, int> cases[] = {
      {ANIMATION_PLAYER::WIN, Runner::kStateWin},
      {ANIMATION_PLAYER::ATTACK, Runner::kStateAttack},
      {ANIMATION_PLAYER::RUN, Runner::kStateRun},
      {ANIMATION_PLAYER::IDLE, Runner::kStateRun},  // idle leaves the last state
  };
  for (const auto& [command, state] : cases) {
    ConstanceGame::of(h.world).CURRENT_ANIM_PLAYER = command;
    h.step(1);
    EXPECT_EQ(runner(0)->animationState(), state);
    EXPECT_EQ(runner(0)->animator->getInteger("State"), state);
    EXPECT_EQ(dying->animationState(), Runner::kStateIdle) << "a dying runner is left alone";
  }
}

TEST_F(RunnerScene, TheWinCoinFliesAFixedStepPerFrameAlsoWhileDying) {
  squadOf(2, 2);
  Runner* r = runner(1);
  // Killed first, so the coin has to fly from a runner that is already in the pool and waiting to
  // be hidden.
  r->Explode();
  r->posCoinWinRunner = r->CoinFlyWin->position() + platform::Vec3(0, 1, 0);
  r->isCoinFlyWin = true;
  h.step(10);
  EXPECT_TRUE(r->CoinFlyWin->activeSelf());
  // 10 frames at 0.04 bring the coin from 1.0 to 0.6 away. The step belongs to the frame and not
  // to the time passed.
  EXPECT_NEAR(glm::length(r->posCoinWinRunner - r->CoinFlyWin->position()), 1.0f - 10 * 0.04f, 1e-4f);
}

struct Flags {
  bool bonus, tower, arc;
  // Lets a single EXPECT_EQ compare the three flags together.
  bool operator==(const Flags&) const = default;
};

struct ContactCase {
  const char* other;
  bool end;  // the contact ends, else it persists
  bool bossLevel;
  bool exitBonus;
  Flags before, after;
  bool steering;  // slide steering stays on
};

TEST_F(RunnerScene, ContactsReportTheFinishAndTowersThroughTheFlags) {
  const Flags none{false, false, false}, all{true, true, true};
  // The fight begins only when the contact with the finish line ends on a boss level: that clears
  // the tower flag, raises the arc flag and turns steering off. Staying in a tower's zone raises
  // the three flags and leaving it clears them, on boss levels too.
  const ContactCase cases[] = {
      {"CenterFinish", false, false, false, none, {true, false, false}, true},
      {"CenterFinish", false, false, true, none, none, true},  // the bonus was already picked
      {"TowerAttack", false, false, false, none, all, true},
      {"TowerAttack", true, false, false, all, none, true},  // leaving the zone ends the tower stop
      {"Finish Line", true, true, false, {true, true, false}, {true, false, true}, false},  // the fight starts
      {"Finish Line", true, false, false, all, none, true},                                 // no boss: run on
      {"Finish Line", false, true, false, none, none, true},  // only the end of the contact counts
      {"TowerAttack", true, true, false, all, none, true},    // not taken for the finish line
      {"Gate", true, true, false, all, all, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.other) + (c.end ? " ends" : " persists") + (c.bossLevel ? ", boss level" : ""));
    h.store.setInt("LEVEL", c.bossLevel ? 3 : 2);
    loadMain();
    h.step(1);
    Runner* r = runner(0);
    ASSERT_EQ(r->isContainerBoss, c.bossLevel);
    // The flags are set after the load and its first frame, so that neither can overwrite the
    // case's starting state.
    ConstanceGame::of(h.world).IS_EXIT_BONUS = c.exitBonus;
    ConstanceGame::of(h.world).IS_TRIGGER_BONUS = c.before.bonus;
    ConstanceGame::of(h.world).IS_TRIGGER_TOWER = c.before.tower;
    ConstanceGame::of(h.world).IS_ARC_ARROUND = c.before.arc;
    // The handlers are called directly with an object that has only a name, so no physics takes
    // part and the name decides the case.
    const platform::Collision collision{h.world.createObject(c.other), nullptr, nullptr};
    if (c.end) {
      r->onContactEnd(collision);
    } else {
      r->onContactStay(collision);
    }
    const Flags after{ConstanceGame::of(h.world).IS_TRIGGER_BONUS, ConstanceGame::of(h.world).IS_TRIGGER_TOWER,
                      ConstanceGame::of(h.world).IS_ARC_ARROUND};
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(squad->getComponent<Corvane::SlideInput>()->enabled(), c.steering);
  }
}

TEST_F(RunnerScene, TheSquadAnimatorStartsAndStopsTheRunnersOnScreenEvents) {
  squadOf(4, 4);
  auto states = [&] {
    std::vector<int> out;
    for (int i = 0; i < shown(); ++i) out.push_back(runner(size_t(i))->animationState());
    return out;
  };
  const std::vector<int> running(4, Runner::kStateRun), standing(4, Runner::kStateIdle);
  ui->SetMenu();
  // No step in between: the animator answers the UI's events within the call itself.
  EXPECT_EQ(states(), standing);
  ui->SetGame();
  EXPECT_EQ(states(), running);
  ui->SetLevelComplete(3);
  EXPECT_EQ(states(), standing);
  // Back to running first, or the check after game over would pass on runners that were already
  // standing.
  ui->SetGame();
  ui->SetGameover();
  EXPECT_EQ(states(), standing);
}

TEST(RunnerLoad, RunnersWearTheSelectedSkinAndKnowABossLevel) {
  const std::tuple<int, int, const char*, bool> cases[] = {
      {0, 0, "RunnerBlue", false}, {2, 1, "RunnerGreen", true}, {4, 6, "RunnerPurple", false}};
  for (const auto& [skin, level, material, boss] : cases) {
    platform::testing::Harness h;
    h.store.setInt("IndexPlayer", skin);
    h.store.setInt("LEVEL", level);
    h.load("Main");
    h.step(1);
    // A second runner is added so that one taken from the pool is checked along with the one the
    // squad starts with.
    h.component<game::SquadFormation>("Squad/Runners Parent")->AddRunners(1, true);
    h.step(1);
    for (size_t i = 0; i < 2; ++i) {
      auto* r = h.find("Squad/Runners Parent")->child(i)->getComponent<Runner>();
      EXPECT_EQ(r->skinned->material, material) << skin;
      EXPECT_EQ(r->isContainerBoss, boss) << level;
    }
  }
}

TEST(SquadAnimatorLoad, TheMenuStopsTheSquadAndTheAnimationCommandIsReset) {
  platform::testing::Harness h;
  // Set before the load to a value other than the expected one, so that IDLE afterwards can only
  // come from the reset during loading.
  ConstanceGame::of(h.world).CURRENT_ANIM_PLAYER = ANIMATION_PLAYER::WIN;
  h.load("Main");
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_ANIM_PLAYER, ANIMATION_PLAYER::IDLE);
  h.step(1);
  auto* first = h.find("Squad/Runners Parent")->child(0)->getComponent<Runner>();
  EXPECT_EQ(first->animationState(), Runner::kStateIdle);
}

}  // namespace
