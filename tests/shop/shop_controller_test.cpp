/*
 * Tests the Shop scene's skins and pets: what an opened shop shows for a given store, and what
 * choosing, buying and leaving then change. A test writes the store first, calls open, presses
 * through the controller's own methods, and reads back labels, colours, the preview and the stored
 * keys. Skins are paid for with coins, while pets become available by the stored level when the
 * shop opens. Choosing a locked entry only previews it; choosing an owned one also stores it as
 * selected.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/Audio_Manager.h"
#include "platform/audio/AudioSource.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/store/MemoryStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shop/ShopController.h"
#include "support/Harness.h"

namespace game {
namespace {

using platform::testing::Harness;

// The "Shop" scene opened on a store prepared by the test.
struct ShopScene {
  Harness h;
  // Null until open has run; the helpers below read through it, so they may be called only
  // afterwards.
  ShopController* shop = nullptr;

  // Kept apart from construction so that a test can fill h.store first; the shop reads balance,
  // level and unlocks while opening.
  void open() {
    h.load("Shop");
    h.step();
    shop = h.component<ShopController>("Shop");
  }
  // at throws on an index outside the list, so a scene with too few cards fails the test instead
  // of reading past the end.
  std::string skinLabel(int i) const { return labelOf(shop->listTextSelectedPlayers.at(size_t(i))); }
  std::string petLabel(int i) const { return labelOf(shop->listTextSelectedPets.at(size_t(i))); }
  bool buyShown(int i) const { return shop->listButtonBuyPlayers.at(size_t(i))->activeSelf(); }
  bool skinLabelShown(int i) const { return shop->listTextSelectedPlayers.at(size_t(i))->activeSelf(); }
  std::string price(int i) const { return shop->listTxtPricePlayers.at(size_t(i))->text; }
  platform::Vec4 skinFrame(int i) const { return shop->listImageFramePlayers.at(size_t(i))->color; }
  platform::Vec4 priceColor(int i) const { return shop->listTxtPricePlayers.at(size_t(i))->color; }
  platform::Vec4 buyColor(int i) const {
    return shop->listButtonBuyPlayers.at(size_t(i))->getComponent<platform::Image>()->color;
  }
  // A missing effect counts as not celebrating.
  bool celebrating() const { return shop->celebration && shop->celebration->isPlaying(); }
  // The shop's one effect (beside its music) is the celebration's.
  bool celebrationHeard() {
    // One object carries several audio sources, so the right one is found by its clip, and it
    // counts only while it is playing.
    std::vector<platform::AudioSource*> sources;
    Audio_Manager::statics(h.world).instance->gameObject().getComponents(sources);
    for (auto* source : sources)
      if (source->clip == "level_complete" && source->isPlaying()) return true;
    return false;
  }
  std::string preview() const { return shop->skinnedPlayer->material; }
  std::string coins() const { return shop->Coin_Txt->text; }
  // The default of -1 tells a key that was never written from one stored as 0. Tests for which a
  // missing key is fine pass 0 instead.
  int stored(const std::string& key, int fallback = -1) const { return h.store.getInt(key, fallback); }

 private:
  static std::string labelOf(platform::GameObject* o) { return o->getComponent<platform::Text>()->text; }
};

TEST(ShopController, AnEmptyStoreOwnsSkinZeroAndPetZeroAndPricesTheRest) {
  ShopScene s;
  s.open();
  EXPECT_EQ(s.coins(), "0");
  EXPECT_EQ(s.skinLabel(0), "SELECTED");
  EXPECT_FALSE(s.buyShown(0));
  EXPECT_EQ(s.skinFrame(0), s.shop->colorSelected);
  // Skin i costs 1500 times i, shown with a space between the thousands. Skin 0 is free, hence the
  // index i - 1.
  const char* prices[] = {"1 500", "3 000", "4 500", "6 000"};
  for (int i = 1; i < 5; ++i) {
    EXPECT_TRUE(s.buyShown(i)) << i;
    EXPECT_FALSE(s.skinLabelShown(i)) << i;
    EXPECT_EQ(s.price(i), prices[i - 1]);
    EXPECT_EQ(s.skinFrame(i), s.shop->colorNormal);
  }
  EXPECT_EQ(s.petLabel(0), "SELECTED");
  const char* levels[] = {"UNLOCK LEVEL 3", "UNLOCK LEVEL 5", "UNLOCK LEVEL 7", "UNLOCK LEVEL 11"};
  for (int i = 1; i < 5; ++i) EXPECT_EQ(s.petLabel(i), levels[i - 1]);
  EXPECT_EQ(s.preview(), "RunnerBlue");
  EXPECT_TRUE(s.shop->listPets[0]->activeSelf());
  EXPECT_FALSE(s.shop->listPets[1]->activeSelf());
}

TEST(ShopController, OpeningTheShopMakesPetsAvailableByTheLevelReached) {
  // stored LEVEL -> the pets 1..4 available afterwards
  const std::vector<std::pair<int, std::vector<int>>> cases = {{0, {0, 0, 0, 0}},  {1, {0, 0, 0, 0}}, {2, {1, 0, 0, 0}},
                                                               {4, {1, 1, 0, 0}},  {6, {1, 1, 1, 0}}, {9, {1, 1, 1, 0}},
                                                               {10, {1, 1, 1, 1}}, {40, {1, 1, 1, 1}}};
  for (const auto& [level, available] : cases) {
    // A new scene with its own store for each level, because an unlock is stored and would carry
    // over into the next case.
    ShopScene s;
    s.h.store.setInt("LEVEL", level);
    s.open();
    for (int pet = 1; pet < 5; ++pet) {
      // The fallback of 0 lets a locked pet pass whether its key is missing or stored as 0.
      EXPECT_EQ(s.stored("UnlockedPet" + std::to_string(pet), 0), available[size_t(pet - 1)])
          << "level " << level << " pet " << pet;
      EXPECT_EQ(s.petLabel(pet) == "SELECT", available[size_t(pet - 1)] == 1) << "level " << level << " pet " << pet;
    }
  }
}

TEST(ShopController, AnAlreadyAvailablePetStaysAvailableAtALowerLevel) {
  ShopScene s;
  // No LEVEL is stored, so only the saved unlock can make this pet available; opening the shop
  // must not take it back.
  s.h.store.setInt("UnlockedPet3", 1);
  s.open();
  EXPECT_EQ(s.petLabel(3), "SELECT");
  EXPECT_EQ(s.stored("UnlockedPet3"), 1);
}

TEST(ShopController, TappingALockedSkinPreviewsItWithoutSelectingIt) {
  ShopScene s;
  s.open();
  s.shop->PressChoosePlayerByIndex(3);
  EXPECT_EQ(s.preview(), "RunnerYellow");
  // Nothing has been chosen yet, so the key may be missing; 0 is then the skin in use.
  EXPECT_EQ(s.stored("IndexPlayer", 0), 0);
  EXPECT_EQ(s.skinLabel(0), "SELECTED");
  EXPECT_TRUE(s.buyShown(3));
}

TEST(ShopController, ChoosingAnOwnedSkinSelectsItButOnlyWhenStoredAsExactlyOne) {
  ShopScene s;
  s.h.store.setInt("UnlockedPlayer2", 1);
  s.h.store.setInt("UnlockedPlayer4", 2);
  s.open();
  EXPECT_EQ(s.skinLabel(2), "SELECT");
  EXPECT_EQ(s.skinFrame(2), s.shop->colorSelect);
  // Selecting a skin moves the SELECTED label: the card chosen gets it and the one that had it,
  // skin 0, falls back to SELECT.
  s.shop->PressChoosePlayerByIndex(2);
  EXPECT_EQ(s.stored("IndexPlayer"), 2);
  EXPECT_EQ(s.skinLabel(2), "SELECTED");
  EXPECT_EQ(s.skinLabel(0), "SELECT");
  s.shop->PressChoosePlayerByIndex(4);
  EXPECT_EQ(s.stored("IndexPlayer"), 2) << "2 reads as owned on the card but does not select";
  EXPECT_EQ(s.skinLabel(4), "SELECT");
}

TEST(ShopController, BuyingWithExactlyThePriceSpendsItAllAndSelectsTheSkin) {
  ShopScene s;
  // Skin 2 costs 3000, so this balance tests that an equal amount is enough and that it ends at 0,
  // not below. One press pays, unlocks, selects and previews.
  s.h.store.setInt("COINS", 3000);
  s.open();
  s.shop->PressBuyPlayerByIndex(2);
  EXPECT_EQ(s.stored("COINS"), 0);
  EXPECT_EQ(s.coins(), "0");
  EXPECT_EQ(s.stored("IndexPlayer"), 2);
  EXPECT_EQ(s.stored("UnlockedPlayer2"), 1);
  EXPECT_EQ(s.skinLabel(2), "SELECTED");
  EXPECT_FALSE(s.buyShown(2));
  EXPECT_EQ(s.preview(), "RunnerGreen");
}

TEST(ShopController, BuyingWithOneCoinTooFewChangesNothing) {
  ShopScene s;
  s.h.store.setInt("COINS", 1499);
  s.open();
  // Only the names of the keys are compared, which catches an unlock or a selection being written;
  // the balance is checked by value.
  const std::vector<std::string> before = s.h.store.keys();
  s.shop->PressBuyPlayerByIndex(1);
  EXPECT_EQ(s.stored("COINS"), 1499);
  EXPECT_EQ(s.coins(), "1 499");
  EXPECT_EQ(s.h.store.keys(), before);
  EXPECT_EQ(s.preview(), "RunnerBlue");
  EXPECT_TRUE(s.buyShown(1));
}

// A locked skin's price says at a glance whether the balance covers it, and changes with it.
TEST(ShopController, PricesTheBalanceCannotCoverAreRedOnAGreyButton) {
  ShopScene s;
  // Exactly the price of skin 3, so 1500, 3000 and 4500 are all covered and only the 6000 of skin
  // 4 is not.
  s.h.store.setInt("COINS", 4500);
  s.open();
  for (int i : {1, 2, 3}) {
    EXPECT_EQ(s.priceColor(i), s.shop->colorPriceAffordable) << i;
    EXPECT_EQ(s.buyColor(i), s.shop->colorBuyAffordable) << i;
  }
  EXPECT_EQ(s.priceColor(4), s.shop->colorPriceShort);
  EXPECT_EQ(s.buyColor(4), s.shop->colorBuyShort);
  // If the two colours were the same, the comparisons in this test would show nothing.
  EXPECT_NE(s.shop->colorPriceShort, s.shop->colorPriceAffordable);
  // Buying must recolour the other cards too: 3000 still covers skin 2 exactly, but skin 3 at 4500
  // turns to the short colours.
  s.shop->PressBuyPlayerByIndex(1);  // 3000 left
  EXPECT_EQ(s.coins(), "3 000");
  EXPECT_EQ(s.priceColor(2), s.shop->colorPriceAffordable);
  EXPECT_EQ(s.priceColor(3), s.shop->colorPriceShort);
  EXPECT_EQ(s.buyColor(3), s.shop->colorBuyShort);
}

TEST(ShopController, APurchaseIsCelebratedAndARefusedOneIsNot) {
  ShopScene s;
  s.h.store.setInt("COINS", 1500);
  s.open();
  // One more frame, to show that opening the shop does not start the effect by itself.
  s.h.step();
  EXPECT_FALSE(s.celebrating());
  s.shop->PressBuyPlayerByIndex(2);  // too dear
  EXPECT_FALSE(s.celebrating());
  // The refused attempt took nothing, so the 1500 coins still pay for skin 1.
  s.shop->PressBuyPlayerByIndex(1);
  EXPECT_TRUE(s.celebrating());
  EXPECT_TRUE(s.celebrationHeard());
}

// A pet the level reached has just opened is celebrated when the shop opens, once.
TEST(ShopController, APetOpenedByTheLevelIsCelebratedOnce) {
  ShopScene s;
  s.h.store.setInt("LEVEL", 2);
  s.open();
  s.h.step();
  EXPECT_TRUE(s.celebrating());
  EXPECT_TRUE(s.celebrationHeard());
  ShopScene again;
  // This store is new, so the unlock saved by the first visit is written by hand. Pet 1 is then
  // already open, and level 2 opens no other.
  again.h.store.setInt("LEVEL", 2);
  again.h.store.setInt("UnlockedPet1", 1);
  again.open();
  again.h.step();
  EXPECT_FALSE(again.celebrating());
}

TEST(ShopController, TappingALockedPetShowsItsModelAndKeepsItsLevelLabel) {
  ShopScene s;
  s.open();
  s.shop->PressChoosePetByIndex(2);
  EXPECT_TRUE(s.shop->listPets[2]->activeSelf());
  EXPECT_FALSE(s.shop->listPets[0]->activeSelf());
  // The preview changes the model but neither the label nor the stored choice; pet 0 stays the one
  // in use.
  EXPECT_EQ(s.petLabel(2), "UNLOCK LEVEL 5");
  EXPECT_EQ(s.stored("IndexPet", 0), 0);
}

TEST(ShopController, ChoosingAnAvailablePetSelectsIt) {
  ShopScene s;
  // A stored 2 is the lowest level that opens pet 1, and open turns it into a saved unlock before
  // the choice is made.
  s.h.store.setInt("LEVEL", 2);
  s.open();
  s.shop->PressChoosePetByIndex(1);
  EXPECT_EQ(s.stored("IndexPet"), 1);
  EXPECT_EQ(s.petLabel(1), "SELECTED");
  EXPECT_EQ(s.petLabel(0), "SELECT");
}

TEST(ShopController, TakingAPetNeedsNoLevelOrCoins) {
  ShopScene s;
  s.open();
  // One call both unlocks the pet and makes it the selected one, and its model is shown.
  s.shop->PressBuyPetByIndex(4);
  EXPECT_EQ(s.stored("UnlockedPet4"), 1);
  EXPECT_EQ(s.stored("IndexPet"), 4);
  EXPECT_EQ(s.petLabel(4), "SELECTED");
  EXPECT_TRUE(s.shop->listPets[4]->activeSelf());
}

TEST(ShopController, IndicesOutsideTheCatalogueAreIgnored) {
  ShopScene s;
  // More than any skin costs, so a purchase can be refused only because of its index.
  s.h.store.setInt("COINS", 100000);
  s.h.store.setInt("IndexPlayer", 9);  // a damaged save
  s.open();
  // Valid indices are 0 to 4: -1 and 5 are the nearest values outside on each side, and 99 lies
  // far beyond.
  for (int bad : {-1, 5, 99}) {
    s.shop->PressBuyPlayerByIndex(bad);
    s.shop->PressChoosePlayerByIndex(bad);
    s.shop->PressChoosePetByIndex(bad);
    s.shop->PressBuyPetByIndex(bad);
  }
  EXPECT_EQ(s.stored("COINS"), 100000);
  EXPECT_EQ(s.stored("IndexPet", 0), 0);
}

TEST(ShopController, TheBackButtonOpensTheMainMenu) {
  ShopScene s;
  s.open();
  s.shop->PressBack();
  // The new scene is in place after the next frame. s.shop belongs to the scene just left and must
  // not be used from here on.
  s.h.step();
  EXPECT_EQ(s.h.world.sceneName(), "MainMenu");
}

}  // namespace
}  // namespace game
