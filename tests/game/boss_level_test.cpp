/*
 * Plays a level that ends with a boss, once won by the autoplay and once lost by a squad put down
 * near the boss with too few runners. While the run lasts, fight() steps the game and records each
 * new value of the boss's bar with the runners lost on that frame. The tests compare this record
 * with the number of level-complete requests and the stored level.
 */
#include "enemies/BossControl.h"
#include "game/game_session.h"
#include "platform/ui/Image.h"
#include "run/ConstanceGame.h"
#include "squad/SquadFormation.h"

namespace game::testing {
namespace {

using Corvane::UIManager;

// The second level (stored index 1) ends with boss 0.
class BossLevel : public GameSession {
 protected:
  void SetUp() override {
    h.store.setInt("LEVEL", 1);
    UIManager::statics(h.world).setLevelCompleteDelegate.add(this,
                                                             std::function<void(int)>([this](int) { ++requests; }));
  }
  // The callback captures this fixture, so it has to be removed before the fixture is destroyed.
  void TearDown() override { UIManager::statics(h.world).setLevelCompleteDelegate.remove(this); }
  // Looked up anew on each call; fight() skips the frames where it gives null.
  BossControl* boss() {
    auto* figure = h.world.find("Boss1");
    return figure ? figure->getComponent<BossControl>() : nullptr;
  }
  // Steps (with the autoplay when asked) until the run ends, noting the boss's bar.
  void fight(bool withAutoplay) {
    for (int i = 0; i < 60 * 90 && UIManager::statics(h.world).gameState == UIManager::GameState::GAME; ++i) {
      if (withAutoplay) autoplay.beforeFrame(h.world);
      const int before = ConstanceGame::of(h.world).CURRENT_PLAYER;
      h.step();
      if (!boss()) continue;
      const float fill = boss()->Current_HP_Img->fillAmount;
      if (bars.empty() || fill != bars.back()) {
        bars.push_back(fill);
        // The first value is the bar as first seen, not a strike, so it counts no loss. Runners
        // lost on frames where the bar stays still are left out.
        if (bars.size() > 1) lostToBoss += before - ConstanceGame::of(h.world).CURRENT_PLAYER;
      }
    }
  }

  std::vector<float> bars;
  int lostToBoss = 0;
  int requests = 0;
};

TEST_F(BossLevel, WonAfterFiveStrikesThatCostFourRunners) {
  enterMain();
  h.step();  // the finish piece placed on the first frame picks its boss on the next
  ASSERT_NE(boss(), nullptr);
  for (const char* other : {"Boss2", "Boss3", "Boss4", "Boss5"}) EXPECT_EQ(h.world.find(other), nullptr) << other;
  ASSERT_TRUE(tap("SetGame"));
  fight(true);
  ASSERT_TRUE(UIManager::IsLevelComplete(h.world));
  // Six values for five strikes: four take a tenth each and the fifth empties the bar from 0.6.
  const std::vector<float> expected{1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.0f};
  ASSERT_EQ(bars.size(), expected.size());
  for (size_t i = 0; i < bars.size(); ++i) EXPECT_NEAR(bars[i], expected[i], 1e-5f) << "strike " << i;
  EXPECT_EQ(lostToBoss, 4);
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(h.store.getInt("LEVEL", 0), 2);
}

TEST_F(BossLevel, LostWhenTheSquadReachesTheBossTooSmall) {
  enterMain();
  ASSERT_TRUE(tap("SetGame"));
  h.component<SquadFormation>("Squad/Runners Parent")->AddRunners(2, true);
  ConstanceGame::of(h.world).IS_EXIT_BONUS = true;  // past the gift, on to the finish line and the boss
  h.find("Squad")->setPosition({0, 0, Corvane::RoadManager::GetFinishPosition(h.world).z + 11.0f});
  fight(false);
  EXPECT_TRUE(UIManager::IsGameover(h.world));
  EXPECT_EQ(requests, 0);
  ASSERT_FALSE(bars.empty());
  // Three strikes of a tenth, 1.0 to 0.7, were landed before the run was lost.
  EXPECT_NEAR(bars.back(), 0.7f, 1e-5f);
  EXPECT_FALSE(boss()->isDie);
  EXPECT_EQ(h.store.getInt("LEVEL", 0), 1);
}

}  // namespace
}  // namespace game::testing
