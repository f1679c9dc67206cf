/*
 * Plays one level with the autoplay's shopping turned on and checks what it spent its coins on.
 * Each test seeds the store with a balance before loading the scene, and that balance decides
 * between a skin, an item roll and nothing. The outcome is read from the level's result line, from
 * the saved keys and from the set of scenes passed through on the way.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "autoplay/Autoplay.h"
#include "platform/gfx/MeshRenderer.h"
#include "squad/Runner.h"
#include "support/Harness.h"

namespace game {
namespace {

// The autoplay told to shop between levels, stepped before every frame.
class ShoppingRun : public ::testing::Test {
 protected:
  ShoppingRun() { autoplay.shop().enabled = true; }

  std::vector<std::string> play(int levels, int maxFrames = 60 * 60 * 6) {
    std::vector<std::string> lines;
    for (int i = 0; i < maxFrames && int(lines.size()) < levels; ++i) {
      autoplay.beforeFrame(h.world);
      h.step();
      // The shop is left again before the run ends, so scene names are gathered on each frame and
      // not read once at the end.
      scenes.insert(h.world.sceneName());
      if (autoplay.levelEnded()) lines.push_back(autoplay.lastLevelLine());
    }
    return lines;
  }

  platform::testing::Harness h{7};
  Autoplay autoplay;
  std::set<std::string> scenes;
};

TEST_F(ShoppingRun, BuysTheCheapestAffordableSkinPicksTheNewPetAndEveryRunnerWearsTheSkin) {
  h.store.setInt("COINS", 3200);
  h.store.setInt("LEVEL", 2);  // shown as level 3: pet 1 is available
  h.load("Main");
  const auto lines = play(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(", chose pet 1, bought skin 1 for 1500"), std::string::npos) << lines[0];
  EXPECT_TRUE(scenes.count("Shop"));
  EXPECT_EQ(h.store.getInt("IndexPlayer", 0), 1);
  EXPECT_EQ(h.store.getInt("UnlockedPlayer1", 0), 1);
  EXPECT_EQ(h.store.getInt("IndexPet", 0), 1);
  for (auto* runner : h.world.findComponents<Runner>()) EXPECT_EQ(runner->skinned->material, "RunnerRed");
  EXPECT_NE(h.world.find("PetCat(Clone)"), nullptr) << "the chosen pet follows the squad";
}

TEST_F(ShoppingRun, WithNoSkinAffordableItRollsTheItemShopOnce) {
  // 1000 coins fall short of the 1500 paid for skin 1 in the test above but cover the 500 of an
  // item roll.
  h.store.setInt("COINS", 1000);
  h.load("Main");
  const auto lines = play(1);
  ASSERT_EQ(lines.size(), 1u);
  // The captured digit picks the key to check: a line ending in item 3 must have set
  // ITEMUNLOCKED3.
  const std::regex won(R"(.*, won item ([1-8]) for 500$)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, won)) << lines[0];
  EXPECT_EQ(h.store.getInt("ITEMUNLOCKED" + std::string(m[1]), 0), 1);
  EXPECT_FALSE(scenes.count("Shop"));
}

TEST_F(ShoppingRun, WithNothingToBuyItJustPlays) {
  h.load("Main");
  const auto lines = play(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find("bought"), std::string::npos);
  EXPECT_EQ(lines[0].find("won"), std::string::npos);
}

}  // namespace
}  // namespace game
