/*
 * Runs two harnesses in one process and checks that run state belongs to a world, not to the
 * process. State is reached by passing the world to UIManager::statics and ConstanceGame::of. The
 * tests change it through the screen controller, across scene loads and through the text control
 * line, then read it back from the same world and from another.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/app/Control.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "support/Harness.h"

namespace game {
namespace {

using Corvane::UIManager;
using platform::testing::Harness;

// The quit flag is an out-parameter that handle needs and these tests ignore. A reply that is not
// JSON makes parse throw, which fails the test.
nlohmann::json answer(platform::Control& control, const std::string& line) {
  bool quit = false;
  return nlohmann::json::parse(control.handle(line, quit));
}

// Two game scenes side by side: each world's flags, state and events are its own.
TEST(RunState, TwoWorldsRunTheirOwnGameSideBySide) {
  Harness a;
  Harness b;
  a.load("Main");
  b.load("Main");
  a.step(2);
  b.step(2);
  int gameSets = 0;
  // The address of gameSets is the listener's key, used again by the remove at the end. The lambda
  // refers to a local that dies before b does, so it has to be taken out first.
  UIManager::statics(b.world).onGameSet.add(&gameSets, std::function<void()>([&] { ++gameSets; }));
  UIManager::statics(a.world).instance->SetGame();
  EXPECT_TRUE(UIManager::IsGame(a.world));
  EXPECT_FALSE(UIManager::IsGame(b.world));
  EXPECT_EQ(gameSets, 0) << "a's event reached b's listener";
  UIManager::statics(a.world).instance->SetGameover();
  EXPECT_TRUE(ConstanceGame::of(a.world).IS_END_GAME);
  EXPECT_FALSE(ConstanceGame::of(b.world).IS_END_GAME);
  UIManager::statics(b.world).instance->SetGame();
  EXPECT_EQ(gameSets, 1);
  EXPECT_TRUE(UIManager::IsGameover(a.world)) << "b's run left a's state alone";
  UIManager::statics(b.world).onGameSet.remove(&gameSets);
}

TEST(RunState, OutlivesSceneLoadsWithinItsWorldAndStartsAfreshInANewOne) {
  {
    Harness h;
    h.load("Main");
    h.step(2);
    ConstanceGame::of(h.world).IS_ARC_ARROUND = true;
    ConstanceGame::of(h.world).CURRENT_PLAYER = 7;
    h.load("MainMenu");
    h.step(2);
    EXPECT_TRUE(ConstanceGame::of(h.world).IS_ARC_ARROUND);
    EXPECT_EQ(ConstanceGame::of(h.world).CURRENT_PLAYER, 7);
    EXPECT_EQ(UIManager::statics(h.world).instance, nullptr) << "the menu scene has no screen controller";
  }
  // The first harness is already destroyed, so finding defaults here shows that nothing was kept
  // outside its world.
  Harness h;
  EXPECT_FALSE(ConstanceGame::of(h.world).IS_ARC_ARROUND);
  EXPECT_EQ(ConstanceGame::of(h.world).MAX_PLAYER, 50);
}

TEST(RunState, TheControlLineReadsAndWritesTheFieldsOfItsOwnWorld) {
  Harness a;
  Harness b;
  platform::Control toA(a.world, a.store);
  platform::Control toB(b.world, b.store);
  // With a value the command writes and answers the new value; without one it just reads. The 0
  // from b therefore shows that a's 12 stayed in a.
  EXPECT_EQ(answer(toA, "static ConstanceGame CURRENT_PLAYER 12")["value"], 12);
  EXPECT_EQ(ConstanceGame::of(a.world).CURRENT_PLAYER, 12);
  EXPECT_EQ(answer(toB, "static ConstanceGame CURRENT_PLAYER")["value"], 0);
  EXPECT_EQ(answer(toA, "static UIManager gameState GAMEOVER")["value"], "GAMEOVER");
  EXPECT_TRUE(UIManager::IsGameover(a.world));
  EXPECT_EQ(answer(toB, "static UIManager gameState")["value"], "MENU");
}

}  // namespace
}  // namespace game
