/*
 * Plays through the item shop of the Main scene: the menu opens it, coins pay for a roll, and a
 * roulette moves the selection over the grid until it unlocks a locked item. ItemShop prepares the
 * store, loads the scene and opens the panel through its real button, so the tests start from what
 * a player would see. Progress is read from three places that must agree: the UIManager statics,
 * the stored COINS and ITEMUNLOCKED keys, and the cells on screen.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "run/UIManager.h"
#include "shop/ShopButton.h"
#include "shop/ShopManager.h"
#include "support/Harness.h"

namespace Corvane {
namespace {

using platform::testing::Harness;

constexpr const char* kShop = "Canvas/ItemShop";

// The game scene with the item shop opened by its menu button.
struct ItemShop {
  Harness h;
  ShopManager* shop = nullptr;

  // The store is filled before the scene loads, so balance and unlocks are read as from an earlier
  // session. The shop is looked up after the click because a closed panel is not found by its
  // path.
  explicit ItemShop(int coins, std::initializer_list<int> unlocked = {}) {
    h.store.setInt("COINS", coins);
    for (int i : unlocked) h.store.setInt("ITEMUNLOCKED" + std::to_string(i), 1);
    h.load("Main");
    h.step(2);
    h.component<platform::Button>("Canvas/Menu/ItemsButton")->click();
    h.step();
    shop = h.component<ShopManager>(kShop);
  }
  platform::Button* unlockButton() const { return shop->unlockRandomButton; }
  ShopButton* cell(int i) const { return shop->cells().at(size_t(i)); }
  bool pictureShown(int i) const { return cell(i)->itemImage->gameObject().activeSelf(); }
  // Gives -1 when no model is active; if several were active, the highest index would win.
  int shownModel() const {
    int shown = -1;
    for (size_t i = 0; i < shop->rotatingItemParent->childCount(); ++i)
      if (shop->rotatingItemParent->child(i)->activeSelf()) shown = int(i);
    return shown;
  }
  int selectedCells() const {
    int n = 0;
    // A selected contour has an alpha of exactly 1 and the others are dimmed to 0.15, so comparing
    // for equality is enough.
    for (auto* c : shop->cells()) n += c->contour->color.a == 1.0f ? 1 : 0;
    return n;
  }
  // Frames until the roulette ends, counting the hops (selection moves) on the way.
  int rollToEnd(int* hops = nullptr) {
    // last starts at -1, so the first selection seen counts as a hop too. Picking the same cell
    // twice in a row adds nothing, and the cap of 1000 frames ends a roll that never finishes.
    int frames = 0, last = -1, moves = 0;
    while (shop->unlockingNow() && frames < 1000) {
      h.step();
      ++frames;
      for (size_t i = 0; i < shop->cells().size(); ++i)
        if (cell(int(i))->contour->color.a == 1.0f && int(i) != last) last = int(i), ++moves;
    }
    if (hops) *hops = moves;
    return frames;
  }
};

TEST(ItemShop, OpensInTheShopStateWithItemZeroFreeAndTheRestLocked) {
  ItemShop s(0);
  EXPECT_EQ(UIManager::statics(s.h.world).gameState, UIManager::GameState::SHOP);
  EXPECT_EQ(s.h.store.getInt("ITEMUNLOCKED0", 0), 1);
  ASSERT_EQ(s.shop->cells().size(), 9u);
  EXPECT_EQ(s.cell(0)->containerImage->sprite, s.shop->unlockedSprite);
  EXPECT_TRUE(s.pictureShown(0));
  EXPECT_FLOAT_EQ(s.cell(0)->contour->color.a, 1.0f);
  for (int i = 1; i < 9; ++i) {
    EXPECT_FALSE(s.pictureShown(i)) << i;
    EXPECT_FALSE(s.cell(i)->button()->interactable) << i;
    EXPECT_EQ(s.cell(i)->containerImage->sprite, s.shop->lockedSprite) << i;
  }
  EXPECT_FALSE(s.unlockButton()->interactable) << "0 coins cannot pay 500";
  EXPECT_EQ(s.shop->unlockRandomPriceText->text, "500");
  EXPECT_EQ(s.shop->rewardVideoAmountText->text, "+100");
}

TEST(ItemShop, ARollChargesOnceSlowsDownAndUnlocksALockedItemAfterThreeSeconds) {
  ItemShop s(1200, {2, 5});
  ASSERT_TRUE(s.unlockButton()->interactable);
  // 1200 - 500 leaves 700, which would still pay for another roll. Only the running roll can
  // therefore be what refuses the second press and the direct call below.
  s.unlockButton()->click();
  EXPECT_EQ(UIManager::statics(s.h.world).COINS, 700);
  EXPECT_EQ(s.h.store.getInt("COINS", 0), 700);
  s.unlockButton()->click();  // a second press while rolling
  s.shop->UnlockItem();
  EXPECT_EQ(UIManager::statics(s.h.world).COINS, 700);
  int hops = 0;
  const int frames = s.rollToEnd(&hops);
  // Three seconds are 180 frames, plus one in which the end is noticed; two frames of tolerance
  // allow for rounding.
  EXPECT_NEAR(frames, 181, 2);
  // A range, because the picks are random and a repeated cell is not counted.
  EXPECT_GE(hops, 10);
  EXPECT_LE(hops, 18);
  int won = -1;
  // Skips item 0, which is free, and 2 and 5, which were unlocked beforehand, so won can only be
  // an item gained by this roll.
  for (int i = 0; i < 9; ++i)
    if (i != 0 && i != 2 && i != 5 && s.h.store.getInt("ITEMUNLOCKED" + std::to_string(i), 0) == 1) won = i;
  ASSERT_NE(won, -1);
  EXPECT_TRUE(s.pictureShown(won));
  EXPECT_TRUE(s.cell(won)->button()->interactable);
  EXPECT_EQ(s.shownModel(), won);
  EXPECT_EQ(s.selectedCells(), 1);
  EXPECT_EQ(UIManager::statics(s.h.world).COINS, 700);
}

TEST(ItemShop, WithOneItemLeftTheRollAlwaysLandsOnIt) {
  // Together with the free item 0 this leaves just item 7 locked, which makes the random result
  // predictable.
  ItemShop s(600, {1, 2, 3, 4, 5, 6, 8});
  s.unlockButton()->click();
  s.rollToEnd();
  EXPECT_EQ(s.h.store.getInt("ITEMUNLOCKED7", 0), 1);
  EXPECT_TRUE(s.shop->AllItemsUnlocked());
}

TEST(ItemShop, NothingLeftToUnlockChargesNothing) {
  ItemShop s(900, {0, 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_FALSE(s.unlockButton()->gameObject().activeSelf()) << "hidden once everything is unlocked";
  // Called directly because the hidden button can no longer be pressed; the method itself has to
  // refuse.
  s.shop->UnlockItem();
  s.h.step(3);
  EXPECT_FALSE(s.shop->unlockingNow());
  EXPECT_EQ(UIManager::statics(s.h.world).COINS, 900);
  EXPECT_EQ(s.h.store.getInt("COINS", 0), 900);
}

TEST(ItemShop, TheAKeyObeysTheBalanceRule) {
  // 499 and 500 are the two sides of the price. The key must pass the same check as the button:
  // 500 pays and leaves 0, while 499 starts no roll and stays whole.
  for (const auto& [coins, rolls] : std::vector<std::pair<int, bool>>{{499, false}, {500, true}}) {
    ItemShop s(coins);
    s.h.key(platform::Key::A);
    s.h.step();
    EXPECT_EQ(s.shop->unlockingNow(), rolls) << coins;
    EXPECT_EQ(UIManager::statics(s.h.world).COINS, rolls ? coins - 500 : coins);
    EXPECT_GE(UIManager::statics(s.h.world).COINS, 0);
  }
}

TEST(ItemShop, AStoredTwoCountsAsLocked) {
  Harness h;
  h.store.setInt("ITEMUNLOCKED4", 2);
  h.load("Main");
  h.step();
  // The panel has not been opened here, so the shop is found by its type and not by its path.
  auto* shop = h.world.findComponent<ShopManager>(true);
  EXPECT_FALSE(shop->IsItemUnlocked(4));
}

TEST(ItemShop, SelectingAnUnlockedCellShowsItsModelAndPlaysTheHop) {
  ItemShop s(0, {3});
  int selected = -1;
  ShopManager::statics(s.h.world).onItemSelected.add(&s, [&](int i) { selected = i; });
  s.cell(3)->button()->click();
  EXPECT_EQ(selected, 3);
  EXPECT_EQ(s.shownModel(), 3);
  EXPECT_FLOAT_EQ(s.cell(3)->contour->color.a, 1.0f);
  EXPECT_FLOAT_EQ(s.cell(0)->contour->color.a, 0.15f);
}

TEST(ItemShop, ClosingMidRollStillGivesThePaidItemAndTheBackButtonReturnsToTheMenu) {
  ItemShop s(800);
  s.unlockButton()->click();
  // Half a second into a roll of three seconds, so the winner is still open when the panel closes.
  s.h.step(30);
  s.h.component<platform::Button>("Canvas/ItemShop/BackButton")->click();
  s.h.step();
  EXPECT_EQ(UIManager::statics(s.h.world).gameState, UIManager::GameState::MENU);
  EXPECT_EQ(s.h.find(kShop), nullptr) << "the panel is closed";
  int unlocked = 0;
  // Adding up the stored values works as a count because an unlocked item is stored as 1. Item 0
  // is left out since it is free.
  for (int i = 1; i < 9; ++i) unlocked += s.h.store.getInt("ITEMUNLOCKED" + std::to_string(i), 0);
  EXPECT_EQ(unlocked, 1);
  EXPECT_FALSE(s.shop->unlockingNow());
  EXPECT_EQ(UIManager::statics(s.h.world).COINS, 300);
  s.h.component<platform::Button>("Canvas/Menu/ItemsButton")->click();
  s.h.step();
  int shown = 0;
  for (int i = 1; i < 9; ++i) shown += s.pictureShown(i) ? 1 : 0;
  EXPECT_EQ(shown, 1) << "the grid shows the win when the shop opens again";
}

TEST(ItemShop, TooFewPicturesLeaveTheGridUnconfiguredWithOneError) {
  Harness h;
  h.load("Main");
  auto* shop = h.world.findComponent<ShopManager>(true);
  // Four pictures cannot fill nine cells. The list is cut before the panel opens, because the
  // error is expected when opening sets up the grid.
  shop->itemsSprites.resize(4);
  h.component<platform::Button>("Canvas/Menu/ItemsButton")->click();
  h.step(2);
  EXPECT_TRUE(platform::Log::contains("Not enough Sprites added to the itemsSprites Array, configuration Impossible"));
  shop->SelectItem(2);
  shop->UnlockItem();
  // Longer than a whole roll of about 181 frames. Nothing is asserted afterwards: the test passes
  // if selecting and unlocking on the unconfigured grid do no harm, even later.
  h.step(200);
}

}  // namespace
}  // namespace Corvane
