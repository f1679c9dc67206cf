#include <gtest/gtest.h>

#include <csignal>

#include "platform/store/SqliteStore.h"
#include "support/Program.h"

namespace game {
namespace {
using platform::SqliteStore;
using platform::testing::ProgramRun;
using platform::testing::runGame;
using platform::testing::TempDir;

// A player who walks into the shops before the first level: with 1000 coins the item roulette
// (500 a roll), with 3200 at level 2 a skin (1500) and a pet.
struct Purchase {
  const char* name;
  int coins, level;
};

const Purchase kPurchases[] = {{"ItemRoulette", 1000, 0}, {"Skin", 3200, 2}};

constexpr int kSkinPrices[] = {0, 1500, 3000, 4500, 6000};
constexpr int kItemPrice = 500;

// Coins plus what the owned things cost: what the player had before, if every payment was
// delivered and nothing was delivered unpaid.
int worth(const SqliteStore& store) {
  int total = store.getInt("COINS", 0);
  for (int skin = 1; skin < 5; ++skin)
    if (store.getInt("UnlockedPlayer" + std::to_string(skin), 0) == 1) total += kSkinPrices[skin];
  for (int item = 1; item < 16; ++item)
    if (store.getInt("ITEMUNLOCKED" + std::to_string(item), 0) == 1) total += kItemPrice;
  return total;
}

class ShopCrashAt : public ::testing::TestWithParam<Purchase> {
 protected:
  ShopCrashAt() {
    const ProgramRun setup = runGame({"--headless", "--control", "--data-dir", saved_.path().string()},
                                     "store set COINS " + std::to_string(GetParam().coins) + "\nstore set LEVEL " +
                                         std::to_string(GetParam().level) + "\nquit\n");
    EXPECT_EQ(setup.exitCode, 0) << setup.err;
  }

  // A kill at the n-th point; false when the run got to its end first.
  bool killedAt(const std::string& point, int n) {
    TempDir dir;
    const std::string data = dir.path().string();
    std::filesystem::copy(saved_.path(), dir.path(), std::filesystem::copy_options::recursive);
    const ProgramRun run = runGame({"--headless", "--autoplay", "--shop", "--levels", "1", "--data-dir", data}, "",
                                   {"CROWDRUN_CRASH_AT=" + point + ":" + std::to_string(n)});
    if (run.signal != SIGKILL) {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      return false;
    }
    const auto store = SqliteStore::open(dir.path()).value();
    // Once the level is won its coins count too; the purchases come before it.
    if (store->getInt("LEVEL", 0) == GetParam().level) {
      EXPECT_EQ(worth(*store), GetParam().coins)
          << "killed at " << point << " " << n << ": COINS " << store->getInt("COINS", 0);
    }
    return true;
  }

  TempDir saved_;
};

// Every store write and commit up to the end of the level.
TEST_P(ShopCrashAt, EveryStoreWriteKeepsPaidAndDeliveredTogether) {
  for (const char* point : {"store.write", "store.commit"}) {
    int kills = 0;
    for (int n = 1; n <= 60 && killedAt(point, n); ++n) ++kills;
    EXPECT_GT(kills, 3) << point;
  }
}

// Frames through the shop visit, the roulette's three seconds included (every fifth frame).
TEST_P(ShopCrashAt, FramesThroughTheVisitKeepPaidAndDeliveredTogether) {
  for (int frame = 2; frame <= 330; frame += 5) ASSERT_TRUE(killedAt("frame", frame)) << frame;
}

INSTANTIATE_TEST_SUITE_P(Purchases, ShopCrashAt, ::testing::ValuesIn(kPurchases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game
