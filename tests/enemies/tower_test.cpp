/*
 * Checks how a tower takes damage, first by calling its contact handler directly and then by
 * playing a whole road scene. The fixture tests instantiate one chunk, feed it collisions and
 * advance frames by hand, so arming, hit points and scale can be read between single hits. The
 * fight flag and the player animation live in the world's ConstanceGame state, which the tests set
 * or read around the tower. The last test loads a scene instead and records hit times and squad
 * position, to show that the same rules hold in play.
 */
#include <gtest/gtest.h>

#include "enemies/TruControl.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "squad/Runner.h"
#include "squad/SquadFormation.h"
#include "support/Harness.h"

namespace {

using game::ANIMATION_PLAYER;
using game::ConstanceGame;
using game::TruControl;
using platform::GameObject;
using platform::Ref;
using platform::Vec3;

// The tower piece alone, with contacts delivered by hand: several in one step, then re-arming.
class TowerContacts : public ::testing::Test {
 protected:
  void SetUp() override {
    chunk = h.content.instantiate(h.world, "EnemyChunkTower");
    // The third hit depends on this name as well as on the object: once the chunk is renamed, as
    // in a later test, the fall only logs that it is missing.
    ASSERT_EQ(chunk->name(), TruControl::kTowerChunk);
    tower = chunk->findChild("Tower")->getComponent<TruControl>();
    ASSERT_NE(tower, nullptr);
    runner = h.world.createObject("Runner");
    runner->setTag("mRunner");
    h.step(1);
  }
  // Calls the handler in a plain loop with no frame in between, so the tower's own arming is all
  // that can limit the damage.
  void touch(GameObject* other, int contacts = 1) {
    for (int i = 0; i < contacts; ++i) tower->onContactStay(platform::Collision{other, nullptr, nullptr});
  }
  // Frames of the fight flag held until the tower is armed again.
  int framesToRearm() {
    // The flag is set on every call because the third hit clears it and the timer stands still
    // without it. An armed tower gives 0 frames, and the cap of 100 ends the wait if it never
    // arms.
    ConstanceGame::of(h.world).IS_ARC_ARROUND = true;
    int frames = 0;
    while (!tower->isAttack && frames < 100) {
      h.step(1);
      ++frames;
    }
    return frames;
  }
  float scale() const { return tower->gameObject().localScale().x; }

  platform::testing::Harness h;
  GameObject* chunk = nullptr;
  TruControl* tower = nullptr;
  GameObject* runner = nullptr;
};

TEST_F(TowerContacts, TakesOneHitPerArmingAndShrinksEachTime) {
  GameObject* stranger = h.world.createObject("Stranger");
  touch(stranger);
  EXPECT_EQ(tower->hpTower, 3) << "only runners hit the tower";
  EXPECT_TRUE(tower->isAttack) << "an untouched tower is armed";

  touch(runner, 5);
  EXPECT_EQ(tower->hpTower, 2) << "several contacts at once deal one hit";
  // Each hit multiplies the scale by 0.6, so three hits give 0.6, 0.36 and 0.216.
  EXPECT_FLOAT_EQ(scale(), 0.6f);
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_ANIM_PLAYER, ANIMATION_PLAYER::ATTACK);

  // Two seconds at 60 fps, far beyond the 0.3 s needed, so a tower still unarmed here is waiting
  // for the flag and not for time.
  h.step(120);
  touch(runner);
  EXPECT_EQ(tower->hpTower, 2) << "without the fight flag it never re-arms";
  EXPECT_EQ(tower->timerAttack, 0.0f);

  const int frames = framesToRearm();
  EXPECT_GE(frames, 18) << "0.3 s at 60 fps";
  // 0.3 s is 18 frames of 1/60 s; one more is allowed because the summed frame times may round to
  // just under 0.3.
  EXPECT_LE(frames, 19);
  touch(runner, 3);
  EXPECT_EQ(tower->hpTower, 1);
  EXPECT_FLOAT_EQ(scale(), 0.36f);
  EXPECT_GE(framesToRearm(), 18);
}

TEST_F(TowerContacts, TheThirdHitClearsTheWayAndTheTowerGoesAFifthOfASecondLater) {
  // A Ref turns false once its object is gone, so it can still be tested after the destruction.
  const Ref<GameObject> gate = chunk->child(1);
  ASSERT_EQ(gate->name(), "TowerGate");
  const Ref<GameObject> towerObject = &tower->gameObject();
  for (int hit = 0; hit < 3; ++hit) {
    // On the first pass the tower is already armed, so this only sets the flag; the later passes
    // wait out the timer.
    framesToRearm();
    touch(runner);
  }
  EXPECT_EQ(tower->hpTower, 0);
  EXPECT_FLOAT_EQ(scale(), 0.216f);
  EXPECT_FALSE(ConstanceGame::of(h.world).IS_ARC_ARROUND);
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_ANIM_PLAYER, ANIMATION_PLAYER::RUN);
  EXPECT_TRUE(gate->destroying());

  // Even if the fight flag comes back and the timer re-arms, a falling tower takes no hit.
  ConstanceGame::of(h.world).IS_ARC_ARROUND = true;
  tower->isAttack = true;
  touch(runner);
  EXPECT_EQ(tower->hpTower, 0);

  h.step(1);
  EXPECT_FALSE(gate) << "the gate goes at the end of the frame of the third hit";
  // With the step above this makes 16 frames since the third hit, when the tower still exists;
  // four more and it must be gone.
  h.step(15);
  EXPECT_TRUE(towerObject);
  h.step(4);
  EXPECT_FALSE(towerObject);
}

TEST_F(TowerContacts, WithoutItsRoadPieceTheFallSaysWhatIsMissing) {
  chunk->setName("SomethingElse");
  const size_t pieces = chunk->childCount();
  for (int hit = 0; hit < 3; ++hit) {
    framesToRearm();
    touch(runner);
  }
  EXPECT_TRUE(platform::Log::contains("tower: no object \"EnemyChunkTower(Clone)\""));
  h.step(1);
  // With the right name the gate would be gone after this one frame while the tower still stood,
  // so an equal count shows that the gate was kept.
  EXPECT_EQ(chunk->childCount(), pieces);
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_ANIM_PLAYER, ANIMATION_PLAYER::RUN);
}

// The whole encounter as the game plays it: the road manager lays the piece, the squad runs
// into the attack zone, is held at the gate, knocks the tower down and runs on.
TEST(TowerRoad, HoldsTheSquadForThreeHitsThenLetsItRunOn) {
  platform::testing::Harness h;
  h.loadFile(platform::testing::Harness::fixture("hazards/TowerRoad.json"));
  h.step(2);
  auto* formation = h.component<game::SquadFormation>("Squad/Runners Parent");
  formation->AddRunners(9, true);
  Corvane::UIManager::statics(h.world).gameState = Corvane::UIManager::GameState::GAME;
  ConstanceGame::of(h.world).CURRENT_ANIM_PLAYER = ANIMATION_PLAYER::RUN;
  GameObject* squad = h.find("Squad");
  auto* tower = h.component<TruControl>("RoadManager/EnemyChunkTower(Clone)/Tower");
  ASSERT_NE(tower, nullptr);
  const Ref<GameObject> towerObject = &tower->gameObject();
  const float front = tower->gameObject().position().z;

  std::vector<double> hits;
  float furthest = 0.0f;
  bool fought = false;
  for (int f = 0; f < 60 * 6 && tower->hpTower > 0; ++f) {
    // Read before the step, so a drop is logged once with the time of its frame. Two hits in one
    // frame would leave fewer than three entries.
    const int hp = tower->hpTower;
    h.step(1);
    fought = fought || ConstanceGame::of(h.world).IS_ARC_ARROUND;
    furthest = std::max(furthest, squad->position().z);
    if (tower->hpTower < hp) hits.push_back(h.world.time().time);
  }
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_TRUE(fought);
  for (size_t i = 1; i < hits.size(); ++i) {
    EXPECT_GE(hits[i] - hits[i - 1], 0.3 - 1e-6) << i;
    // The slack above 0.3 s is 1/60 + 1/50, about 0.037 s, so a gap may reach roughly 0.337 s.
    EXPECT_LE(hits[i] - hits[i - 1], 0.3 + 1.0 / 60 + 1.0 / 50) << i << ": hit as soon as it re-armed";
  }
  EXPECT_GT(furthest, front) << "the squad's centre stands inside the tower, so one runner reaches it";
  EXPECT_LT(furthest, front + 0.3f) << "held by the gate";
  EXPECT_FLOAT_EQ(tower->gameObject().localScale().x, 0.216f);

  h.step(1);
  EXPECT_EQ(h.find("TowerGate"), nullptr);
  ASSERT_TRUE(h.stepUntil([&] { return !towerObject; }, 30));
  ASSERT_TRUE(h.stepUntil([&] { return squad->position().z > front + 5.0f; }, 120)) << "runs on";
  EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_ANIM_PLAYER, ANIMATION_PLAYER::RUN);
  for (GameObject* r : formation->gameObject().children())
    EXPECT_EQ(r->getComponent<game::Runner>()->animationState(), game::Runner::kStateRun);
}

}  // namespace
