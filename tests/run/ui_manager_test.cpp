/*
 * Drives the real Main scene through UIManager and checks what a player would notice: the visible
 * screen, raised events, run flags, sounds, labels and stored values. The MainScene fixture loads
 * the scene, steps one frame and then listens to the screen events, so a test sees what it caused
 * and not the opening. Coins on creation and the amount format are tested without the fixture,
 * since the first needs its own store contents before the load and the second needs no scene.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/ui/ScreenGroup.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "run/ConstanceGame.h"
#include "run/PlayerPrefsManager.h"
#include "run/UIManager.h"
#include "run/Utils.h"
#include "support/Harness.h"

namespace {

using Corvane::UIManager;
using game::ConstanceGame;
using GameState = UIManager::GameState;

// The shop has no entry here, so the shop state is expected to leave this whole list hidden.
constexpr const char* kGroups[] = {"Canvas/Menu", "Canvas/Game", "Canvas/LevelComplete", "Canvas/GameOver",
                                   "Canvas/Settings"};

// The real game scene after its first frame, with every screen event recorded.
class MainScene : public ::testing::Test {
 protected:
  // The level has to be stored before the scene loads. The listeners are added after the first
  // frame, so an event raised while the scene opens is not in the list.
  void SetUp() override {
    h.store.setInt("LEVEL", 4);
    h.load("Main");
    h.step(1);
    ui = h.component<UIManager>("Canvas");
    ASSERT_NE(ui, nullptr);
    record(UIManager::statics(h.world).onMenuSet, "menu");
    record(UIManager::statics(h.world).onGameSet, "game");
    record(UIManager::statics(h.world).onGameoverSet, "gameover");
    record(UIManager::statics(h.world).onSettingsSet, "settings");
    UIManager::statics(h.world).onLevelCompleteSet.add(this, std::function<void(int)>([this](int stars) {
                                                         events.push_back("levelcomplete " + std::to_string(stars));
                                                       }));
  }
  // The name is taken by value because the lambda outlives this call. The fixture's address can
  // serve as the key for every event, since each is a separate delegate.
  void record(platform::Delegate<>& event, std::string name) {
    event.add(this, std::function<void()>([this, name] { events.push_back(name); }));
  }
  bool playing(const std::string& sound) { return h.component<platform::AudioSource>("Sounds/" + sound)->isPlaying(); }
  // A screen counts as visible when it is opaque, interactable and blocks raycasts, and as hidden
  // when all three are off. A mixture, such as a transparent group that still catches touches,
  // fails the test instead of counting as either.
  std::vector<std::string> visibleGroups() {
    std::vector<std::string> out;
    for (const char* path : kGroups) {
      auto* g = h.component<platform::ScreenGroup>(path);
      if (g->alpha == 1.0f && g->interactable && g->blocksRaycasts)
        out.push_back(path);
      else
        EXPECT_TRUE(g->alpha == 0.0f && !g->interactable && !g->blocksRaycasts) << path;
    }
    return out;
  }
  // Raises the four trigger flags whatever the argument, so a transition that clears them can be
  // told from one that leaves them alone.
  void setRunFlags(bool endGame) {
    ConstanceGame& run = ConstanceGame::of(h.world);
    run.IS_END_GAME = endGame;
    run.IS_TRIGGER_TOWER = run.IS_ARC_ARROUND = true;
    run.IS_TRIGGER_BONUS = run.IS_EXIT_BONUS = true;
  }
  // The order is the one the flag lists in the transition table use: end, tower, arc, bonus, exit.
  std::vector<bool> runFlags() {
    const ConstanceGame& run = ConstanceGame::of(h.world);
    return {run.IS_END_GAME, run.IS_TRIGGER_TOWER, run.IS_ARC_ARROUND, run.IS_TRIGGER_BONUS, run.IS_EXIT_BONUS};
  }

  platform::testing::Harness h;
  UIManager* ui = nullptr;
  std::vector<std::string> events;
};

TEST_F(MainScene, OpensInTheMenuWithTheStoredCoins) {
  EXPECT_EQ(UIManager::statics(h.world).gameState, GameState::MENU);
  EXPECT_FALSE(UIManager::IsGame(h.world));
  EXPECT_EQ(visibleGroups(), std::vector<std::string>{"Canvas/Menu"});
  // Half a second of frames gives a squad that wrongly ran in the menu time to leave z = 0.
  h.step(30);
  EXPECT_EQ(h.find("Squad")->position().z, 0.0f) << "the squad waits in the menu";
}

// One row of the table: the call to make and everything that should hold right after it. A null
// sound means that neither of the two checked sounds may be playing.
struct Transition {
  const char* name;
  std::function<void(UIManager&)> op;
  GameState state;
  std::vector<std::string> shown;
  std::vector<std::string> events;
  std::vector<bool> flagsAfter;  // end, tower, arc, bonus, exit (all four set, end clear before)
  const char* sound;
};

// The rows show three flag patterns. Menu, settings and shop leave the flags alone, starting a
// game clears all five, and both ways of ending a run set the end flag and clear the other four.
TEST_F(MainScene, TransitionsShowTheirScreenRaiseTheirEventSetFlagsAndPlaySounds) {
  const std::vector<bool> untouched{false, true, true, true, true};
  const std::vector<bool> cleared{false, false, false, false, false};
  const std::vector<bool> ended{true, false, false, false, false};
  const std::vector<Transition> cases = {
      {"menu", [](UIManager& u) { u.SetMenu(); }, GameState::MENU, {"Canvas/Menu"}, {"menu"}, untouched, nullptr},
      {"game", [](UIManager& u) { u.SetGame(); }, GameState::GAME, {"Canvas/Game"}, {"game"}, cleared, "PlayGameSound"},
      {"level complete",
       [](UIManager& u) { u.SetLevelComplete(3); },
       GameState::LEVELCOMPLETE,
       {"Canvas/LevelComplete"},
       {"levelcomplete 3"},
       ended,
       nullptr},
      {"game over",
       [](UIManager& u) { u.SetGameover(); },
       GameState::GAMEOVER,
       {"Canvas/GameOver"},
       {"gameover"},
       ended,
       "GameOverSound"},
      {"settings",
       [](UIManager& u) { u.SetSettings(); },
       GameState::SETTINGS,
       {"Canvas/Settings"},
       {"settings"},
       untouched,
       nullptr},
      {"shop", [](UIManager& u) { u.SetShop(); }, GameState::SHOP, {}, {}, untouched, nullptr},
      {"close settings",
       [](UIManager& u) { u.CloseSettings(); },
       GameState::MENU,
       {"Canvas/Menu"},
       {"menu"},
       untouched,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui->SetSettings();  // from a state that shows something else
    h.step(90);         // let earlier sounds finish
    // Drops the "settings" event that the preparation above has just raised; otherwise each row
    // would see one event too many.
    events.clear();
    // Set after the waiting frames, so that nothing running in them can change the flags before
    // the call under test.
    setRunFlags(false);
    c.op(*ui);
    EXPECT_EQ(UIManager::statics(h.world).gameState, c.state);
    EXPECT_EQ(visibleGroups(), c.shown);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(runFlags(), c.flagsAfter);
    for (const char* sound : {"PlayGameSound", "GameOverSound"}) {
      // For a row without a sound the right side is false for both names, so silence is checked as
      // well as playback.
      EXPECT_EQ(playing(sound), c.sound && std::string(c.sound) == sound) << sound;
    }
  }
}

// Game over and level complete are both requested in every frame, game over first. The first
// request must win, and the 239 after it must have no effect on events, state, sound or the stored
// level.
TEST_F(MainScene, GameOverRequestedEveryFrameEndsTheRunOnce) {
  ui->SetGame();
  h.step(90);
  events.clear();
  // 120 frames are about two seconds, longer than the clip, so a sound started once in the first
  // frame has ended by the check below.
  for (int frame = 0; frame < 120; ++frame) {
    UIManager::statics(h.world).setGameoverDelegate.invoke();
    UIManager::statics(h.world).setLevelCompleteDelegate.invoke(3);
    h.step(1);
  }
  EXPECT_EQ(events, std::vector<std::string>{"gameover"});
  EXPECT_EQ(UIManager::statics(h.world).gameState, GameState::GAMEOVER);
  // The clip lasts about a second: still playing would mean it was started again.
  EXPECT_FALSE(playing("GameOverSound"));
  EXPECT_EQ(h.store.getInt("LEVEL"), 4) << "a later level-complete request must not advance the level";
}

TEST_F(MainScene, StartingTheRunResetsProgressAndCaptionsTheStoredLevel) {
  // A value other than zero is put in first, so the reset can be seen.
  h.component<platform::Slider>("Canvas/Game/ProgressBar")->setValue(0.7f);
  ui->SetGame();
  EXPECT_EQ(h.component<platform::Slider>("Canvas/Game/ProgressBar")->value, 0.0f);
  // The stored level counts from zero and the caption from one: 4 is shown as "Level 5".
  EXPECT_EQ(h.component<platform::Text>("Canvas/Game/LevelText")->text, "Level 5");
  h.step(60);
  EXPECT_GT(h.component<platform::Slider>("Canvas/Game/ProgressBar")->value, 0.0f);
}

// The level counter goes from 4 to 5 at completion itself, not when a button is pressed. Anything
// that reads the store while the screen is still open already gets the next level.
TEST_F(MainScene, KeyCCompletesTheLevelAndWritesTheCounterOnceBeforeAnyButton) {
  h.key(platform::Key::C);
  h.step(1);
  EXPECT_EQ(UIManager::statics(h.world).gameState, GameState::LEVELCOMPLETE);
  EXPECT_EQ(events, std::vector<std::string>{"levelcomplete 3"});
  EXPECT_EQ(h.store.getInt("LEVEL"), 5);
  h.key(platform::Key::C);
  h.step(180);
  EXPECT_EQ(h.store.getInt("LEVEL"), 5) << "the run has ended: a second C does nothing";
}

TEST_F(MainScene, LeaveButtonsClearTheEndOfRun) {
  const std::function<void()> leaves[] = {[this] { ui->NextLevelButtonCallback(); },
                                          [this] { ui->RetryButtonCallback(); }, [this] { ui->ShopBtn(); }};
  for (const auto& leave : leaves) {
    // Raised again before each button, so that every callback has to clear it by itself and cannot
    // profit from the one before.
    ConstanceGame::of(h.world).IS_END_GAME = true;
    leave();
    EXPECT_FALSE(ConstanceGame::of(h.world).IS_END_GAME);
  }
}

// No coins were stored in this fixture, so adding 1234 gives a balance of 1234. It must agree in
// three places: the value in memory, the store and the three labels.
TEST_F(MainScene, AddCoinsRefreshesEveryLabelAndSaves) {
  UIManager::AddCoins(h.world, 1234);
  EXPECT_EQ(UIManager::statics(h.world).COINS, 1234);
  EXPECT_EQ(h.store.getInt("COINS"), 1234);
  for (const char* label :
       {"Canvas/Menu/Coins/Text", "Canvas/Game/Coins/Text", "Canvas/LevelComplete/Panel/Coins/Text"}) {
    EXPECT_EQ(h.component<platform::Text>(label)->text, "1 234") << label;
  }
}

// Uses its own harness because the balance has to be in the store before Main loads, and the
// MainScene fixture has already loaded it by the time a test body runs.
TEST(UIManagerLoad, CoinsComeFromTheStoreOnCreation) {
  platform::testing::Harness h;
  h.store.setInt("COINS", 5100);
  h.load("Main");
  h.step(1);
  EXPECT_EQ(UIManager::statics(h.world).COINS, 5100);
  EXPECT_EQ(h.component<platform::Text>("Canvas/Menu/Coins/Text")->text, "5 100");
  EXPECT_EQ(h.component<platform::Text>("Canvas/Game/Coins/Text")->text, "5 100");
}

// Amounts below 1000 are unchanged, and negative ones are not grouped at all: 123456 would be
// split but -123456 stays whole. The largest int checks that grouping copes with the top of the
// range.
TEST(FormatAmountString, GroupsThousandsWithASpace) {
  const std::pair<int, const char*> cases[] = {{0, "0"},
                                               {-5, "-5"},
                                               {999, "999"},
                                               {1000, "1 000"},
                                               {12345, "12 345"},
                                               {999999, "999 999"},
                                               {1000000, "1 000 000"},
                                               {-123456, "-123456"},
                                               {2147483647, "2 147 483 647"}};
  for (const auto& [amount, text] : cases) EXPECT_EQ(Corvane::Utils::FormatAmountString(amount), text) << amount;
}

}  // namespace
