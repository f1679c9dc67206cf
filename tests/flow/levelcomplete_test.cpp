/*
 * Checks what the level-complete panel shows and what it pays, using the real scene and a chosen
 * crowd size. The fixture stores 1000 coins, ends the level and keeps the panel's control; the
 * tests then compare its text lines with the stored balance. Further tests follow the balance
 * display as it counts up, and confirm that a game over pays nothing.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "flow/CoinTally.h"
#include "flow/LevelCompleteControl.h"
#include "platform/ui/Text.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "run/Utils.h"
#include "support/Harness.h"

namespace game {
namespace {

// The real game scene with the level complete entered by the key C, the crowd set first.
class Reward : public ::testing::Test {
 protected:
  // The coins are stored before the load because the scene takes its starting balance from the
  // store. The crowd is set just before the key, since the reward is worked out from
  // CURRENT_PLAYER.
  void completeWith(int crowd) {
    h.store.setInt("COINS", 1000);
    h.load("Main");
    h.step();
    ConstanceGame::of(h.world).CURRENT_PLAYER = crowd;
    h.key(platform::Key::C);
    h.step(3);
    control = LevelCompleteControl::statics(h.world).instance;
    ASSERT_NE(control, nullptr);
  }
  std::string line(platform::Text* t) { return t->text; }

  platform::testing::Harness h;
  LevelCompleteControl* control = nullptr;
};

struct RewardCase {
  int crowd;
  const char* bonusLine;
  int total;
  const char* totalLine;
  const char* tripledLine;
  // GoogleTest finds this overload by argument type and prints the crowd instead of the raw bytes
  // of the struct.
  friend void PrintTo(const RewardCase& c, std::ostream* os) { *os << "crowd" << c.crowd; }
};

// Reward already derives from Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class RewardTable : public Reward, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(RewardTable, PaysTwoHundredPlusFivePerRunnerOnceAndTriplesOnce) {
  completeWith(GetParam().crowd);
  EXPECT_EQ(line(control->Coins_Txt), "+ 200");
  EXPECT_EQ(line(control->BonusCoin_Txt), GetParam().bonusLine);
  EXPECT_EQ(line(control->TotalCoin_Txt), GetParam().totalLine);
  EXPECT_EQ(h.store.getInt("COINS", 0), 1000 + GetParam().total);
  EXPECT_FALSE(control->tripledMark->activeSelf());

  control->PressX3Coin_VideoAds();  // no video service yet: nothing happens
  EXPECT_EQ(h.store.getInt("COINS", 0), 1000 + GetParam().total);
  EXPECT_TRUE(control->X3Coin_Btn->activeSelf());

  control->RewardX3Coin_VideoAds();
  EXPECT_EQ(line(control->TotalCoin_Txt), GetParam().tripledLine);
  // Tripling tops up what was already paid: 37 runners give 1000 + 385, then 770 more, which makes
  // 2155.
  EXPECT_EQ(h.store.getInt("COINS", 0), 1000 + 3 * GetParam().total);
  EXPECT_FALSE(control->X3Coin_Btn->activeSelf());
  EXPECT_TRUE(control->tripledMark->activeSelf()) << "the lines above the total read as tripled";
  EXPECT_EQ(line(control->TotalCoin_Txt), Corvane::Utils::FormatAmountString(3 * GetParam().total))
      << "the panel writes amounts as the balance does";
  EXPECT_EQ(Corvane::UIManager::statics(h.world).COINS, 1000) << "the screen keeps the balance it loaded";
}

// For 37 runners, 37 * 5 = 185 and 200 + 185 = 385, tripled 1155. An empty crowd still earns the
// 200, and 201 runners push the bonus line itself past a thousand, where the space separator
// appears.
INSTANTIATE_TEST_SUITE_P(Table, RewardTable,
                         ::testing::Values(RewardCase{37, "+185", 385, "385", "1 155"},
                                           RewardCase{0, "+0", 200, "200", "600"},
                                           RewardCase{1, "+5", 205, "205", "615"},
                                           RewardCase{201, "+1 005", 1205, "1 205", "3 615"}));

// Steps until the tally is idle, noting every balance it shows on the way.
std::vector<int> tallyUntilDone(platform::testing::Harness& h, const CoinTally& tally) {
  std::vector<int> shown{tally.shownBalance()};
  for (int i = 0; i < 600; ++i) {
    h.step();
    if (tally.shownBalance() != shown.back()) shown.push_back(tally.shownBalance());
    // The first six frames cannot end the loop, as the coins may not have taken off yet. The limit
    // of 600 frames stops a tally that never comes to rest.
    if (i > 5 && !tally.isFlying()) break;
  }
  return shown;
}

TEST_F(Reward, CoinsFlyToTheBalanceWhichCountsUpToWhatWasPaid) {
  completeWith(37);
  auto* tally = h.component<CoinTally>("Canvas/LevelComplete");
  ASSERT_NE(tally, nullptr);
  const auto shown = tallyUntilDone(h, *tally);
  ASSERT_EQ(shown.front(), 1000) << "it starts from the balance before the level";
  EXPECT_EQ(shown.back(), 1385);
  // Holds only if every coin changes the shown number; the extra one is the starting balance.
  EXPECT_EQ(int(shown.size()), 1 + tally->coins) << "one step per coin";
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_EQ(tally->balanceText->text, Corvane::Utils::FormatAmountString(1385));

  control->RewardX3Coin_VideoAds();
  const auto again = tallyUntilDone(h, *tally);
  EXPECT_EQ(again.back(), 1000 + 3 * 385) << "the tripled reward flies too";
  EXPECT_EQ(tally->balanceText->text, Corvane::Utils::FormatAmountString(2155));
}

TEST_F(Reward, GameOverShowsNoWinObjectAndPaysNothing) {
  h.store.setInt("COINS", 1000);
  h.load("Main");
  h.step();
  ConstanceGame::of(h.world).CURRENT_PLAYER = 0;
  h.step(5);
  ASSERT_TRUE(Corvane::UIManager::IsGameover(h.world));
  // After a win this instance is set, as completeWith requires, so null means that the win panel
  // never came up.
  EXPECT_EQ(LevelCompleteControl::statics(h.world).instance, nullptr);
  EXPECT_EQ(h.store.getInt("COINS", 0), 1000);
}

}  // namespace
}  // namespace game
