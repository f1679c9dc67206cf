/*
 * Runs the shop screen for pets and player skins on top of the saved preferences. On start it
 * shows the coins, opens the pets the level has earned and draws both panels; the press handlers
 * then save a choice and draw the panel again. The preferences hold the truth: the Show methods
 * copy the unlock flags from them into the list members before drawing. The index given to a Show
 * method picks what is previewed, while the labels and frames mark the saved selection, and the
 * two may differ.
 */
#include "shop/ShopController.h"

#include <utility>

#include "audio/Audio_Manager.h"
#include "platform/core/Log.h"
#include "platform/core/Services.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/store/Store.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "run/PlayerPrefsManager.h"
#include "run/Utils.h"

namespace game {

namespace {

constexpr const char* kSelected = "SELECTED";
constexpr const char* kSelect = "SELECT";
constexpr const char* kUnlockLevel = "UNLOCK LEVEL ";

int coins(platform::World& world) { return Corvane::PlayerPrefsManager::GetCoins(world); }

// An unassigned label is skipped, and a label object without a Text is still switched on.
void showLabel(platform::GameObject* label, const std::string& text) {
  if (!label) return;
  label->setActive(true);
  if (auto* t = label->getComponent<platform::Text>()) t->text = text;
}

void tint(platform::Image* frame, const platform::Vec4& color) {
  if (frame) frame->color = color;
}

// The sign is tested first, so the cast sees no negative number.
bool inRange(int index, size_t size) { return index >= 0 && size_t(index) < size; }

}  // namespace

void ShopController::onStart() {
  ShowCoins();
  // Runs before the panels are drawn, so a pet opened now already appears as open. The thresholds
  // are compared with the saved level plus one: a saved 4 reaches a threshold of 5.
  UnlockPetsByLevel(Corvane::PlayerPrefsManager::GetLevel(world()) + 1);
  ShowPetByIndex(prefs::GetIndexPet(world()));
  ShowPlayerByIndex(prefs::GetIndexPlayer(world()));
}

void ShopController::ShowCoins() {
  if (Coin_Txt) Coin_Txt->text = Corvane::Utils::FormatAmountString(coins(world()));
}

// Both halves are optional: the effect may be unassigned and the scene may have no sound manager.
void ShopController::Celebrate() {
  if (celebration) celebration->play();
  if (auto* sounds = Audio_Manager::statics(world()).instance) sounds->play(celebrationSound);
}

// Cumulative: reaching a threshold also opens every pet below it.
void ShopController::UnlockPetsByLevel(int shownLevel) {
  bool opened = false;
  // Pet 0 is left out, so its flag does not depend on the level. With thresholds of 5 and 10 for
  // pets 1 and 2, a shown level of 7 skips pet 2 and opens pet 1.
  for (int pet = kPets - 1; pet >= 1; --pet) {
    if (shownLevel < listLevelUnlockPet[size_t(pet)]) continue;
    // The old flag has to be read before the next line sets it, or no pet would count as newly
    // opened.
    opened = opened || prefs::GetUnlockedPet(world(), pet) == 0;
    prefs::SetUnlockedPet(world(), pet, 1);
  }
  // Merged with the old value, so a call that opens nothing does not cancel a celebration still
  // waiting for onUpdate.
  petOpened_ = petOpened_ || opened;
}

void ShopController::onUpdate() {
  // The exchange clears the flag as it reads it, so several pets opened together are celebrated
  // once.
  if (std::exchange(petOpened_, false)) Celebrate();
}

void ShopController::ShowPetByIndex(int index) {
  for (int i = 0; i < kPets; ++i) listUnlockPets[size_t(i)] = prefs::GetUnlockedPet(world(), i);
  for (size_t i = 0; i < listPets.size(); ++i) {
    // The model follows the index passed in, the label below the saved choice: previewing locked
    // pet 3 while pet 1 is saved shows model 3 with pet 1 still marked SELECTED.
    if (listPets[i]) listPets[i]->setActive(int(i) == index);
    std::string text;
    platform::Vec4 color;
    // Tested before the unlock flag, so the saved pet reads SELECTED whatever its flag says.
    if (int(i) == prefs::GetIndexPet(world())) {
      text = kSelected;
      color = colorSelected;
    } else if (listUnlockPets[i] != 0) {
      text = kSelect;
      color = colorSelect;
    } else {
      text = kUnlockLevel + std::to_string(listLevelUnlockPet[i]);
      color = colorNormal;
    }
    showLabel(listTextSelectedPets[i], text);
    tint(listImageFramePets[i], color);
  }
}

void ShopController::ShowPlayerByIndex(int index) {
  for (int i = 0; i < kSkins; ++i) listUnlockPlayers[size_t(i)] = prefs::GetUnlockedPlayer(world(), i);
  // The preview puts the material on the player model even for a skin not yet owned; an index
  // outside the list leaves the model as it is.
  if (skinnedPlayer && inRange(index, listMaterialPlayers.size())) {
    skinnedPlayer->setMaterial(listMaterialPlayers[size_t(index)]);
  }
  for (size_t i = 0; i < listUnlockPlayers.size(); ++i) {
    platform::GameObject* label = listTextSelectedPlayers[i];
    platform::GameObject* buy = listButtonBuyPlayers[i];
    const bool selected = int(i) == prefs::GetIndexPlayer(world());
    const bool owned = listUnlockPlayers[i] != 0;
    // The selected skin is drawn as owned even if its flag is 0, so it offers no buy button.
    if (selected || owned) {
      showLabel(label, selected ? kSelected : kSelect);
      if (buy) buy->setActive(false);
      tint(listImageFramePlayers[i], selected ? colorSelected : colorSelect);
    } else {
      if (label) label->setActive(false);
      if (buy) buy->setActive(true);
      // Depends on the current coins, so spending them can change the look of other skins as well;
      // this is why a purchase redraws the whole panel.
      const bool affordable = coins(world()) >= priceUnlockPlayer[i];
      if (platform::Text* price = listTxtPricePlayers[i]) {
        price->text = Corvane::Utils::FormatAmountString(priceUnlockPlayer[i]);
        price->color = affordable ? colorPriceAffordable : colorPriceShort;
      }
      if (buy) tint(buy->getComponent<platform::Image>(), affordable ? colorBuyAffordable : colorBuyShort);
      tint(listImageFramePlayers[i], colorNormal);
    }
  }
}

void ShopController::PressChoosePlayerByIndex(int index) {
  if (!inRange(index, size_t(kSkins))) return;
  // Previews the skin, and must come before the test below because it reloads listUnlockPlayers.
  // For a locked skin the preview is all that happens; otherwise the second call moves the
  // SELECTED label after the save.
  ShowPlayerByIndex(index);
  if (listUnlockPlayers[size_t(index)] != 1) return;
  prefs::SetIndexPlayer(world(), index);
  ShowPlayerByIndex(index);
}

void ShopController::PressChoosePetByIndex(int index) {
  if (!inRange(index, listPets.size())) return;
  // As with skins, this previews the pet and refreshes listUnlockPets for the test that follows.
  ShowPetByIndex(index);
  if (listUnlockPets[size_t(index)] != 1) return;
  prefs::SetIndexPet(world(), index);
  ShowPetByIndex(index);
}

void ShopController::PressBuyPlayerByIndex(int index) {
  if (!inRange(index, size_t(kSkins))) return;
  const int price = priceUnlockPlayer[size_t(index)];
  // The exact price is enough: 500 coins against a price of 500 go through and leave 0.
  if (coins(world()) < price) return;
  {
    // Paid and owned reach the disk in one commit: a kill in between cannot take the coins alone.
    const platform::Store::Batch purchase(platform::Services::of(world()).store());
    Corvane::PlayerPrefsManager::SaveCoins(world(), coins(world()) - price);
    // A purchase also selects the skin, so the redraw below marks it SELECTED at once.
    prefs::SetIndexPlayer(world(), index);
    prefs::SetUnlockedPlayer(world(), index, 1);
  }
  // Both calls read the preferences again, so they come after the block that writes them.
  ShowCoins();
  ShowPlayerByIndex(index);
  Celebrate();
}

// Takes no coins: the selection and the unlock flag are written in one batch and the panel is
// redrawn.
void ShopController::PressBuyPetByIndex(int index) {
  if (!inRange(index, listPets.size())) return;
  {
    const platform::Store::Batch choice(platform::Services::of(world()).store());
    prefs::SetIndexPet(world(), index);
    prefs::SetUnlockedPet(world(), index, 1);
  }
  ShowPetByIndex(index);
}

void ShopController::PressBack() { world().loadScene("MainMenu"); }

PLATFORM_REGISTER_COMPONENT(ShopController) {
  t.field("listPets", &ShopController::listPets);
  t.field("colorSelected", &ShopController::colorSelected);
  t.field("colorSelect", &ShopController::colorSelect);
  t.field("colorNormal", &ShopController::colorNormal);
  t.field("listTextSelectedPets", &ShopController::listTextSelectedPets);
  t.field("listImageFramePets", &ShopController::listImageFramePets);
  t.field("listUnlockPets", &ShopController::listUnlockPets);
  t.field("listLevelUnlockPet", &ShopController::listLevelUnlockPet);
  t.field("listTextSelectedPlayers", &ShopController::listTextSelectedPlayers);
  t.field("listImageFramePlayers", &ShopController::listImageFramePlayers);
  t.field("listButtonBuyPlayers", &ShopController::listButtonBuyPlayers);
  t.field("listTxtPricePlayers", &ShopController::listTxtPricePlayers);
  t.field("listUnlockPlayers", &ShopController::listUnlockPlayers);
  t.field("priceUnlockPlayer", &ShopController::priceUnlockPlayer);
  t.field("skinnedPlayer", &ShopController::skinnedPlayer);
  t.field("listMaterialPlayers", &ShopController::listMaterialPlayers);
  t.field("Coin_Txt", &ShopController::Coin_Txt);
  t.field("colorPriceAffordable", &ShopController::colorPriceAffordable);
  t.field("colorPriceShort", &ShopController::colorPriceShort);
  t.field("colorBuyAffordable", &ShopController::colorBuyAffordable);
  t.field("colorBuyShort", &ShopController::colorBuyShort);
  t.field("celebration", &ShopController::celebration);
  t.field("celebrationSound", &ShopController::celebrationSound);
  t.method("PressChoosePlayerByIndex", &ShopController::PressChoosePlayerByIndex);
  t.method("PressChoosePetByIndex", &ShopController::PressChoosePetByIndex);
  t.method("PressBuyPlayerByIndex", &ShopController::PressBuyPlayerByIndex);
  t.method("PressBuyPetByIndex", &ShopController::PressBuyPetByIndex);
  t.method("PressBack", &ShopController::PressBack);
  // The drawing loops index these lists without bounds tests, so their sizes are checked here. The
  // messages spell out the number 5 and must be changed along with kSkins or kPets.
  t.check([](const ShopController& s) -> std::string {
    const size_t skins = ShopController::kSkins;
    if (s.listTextSelectedPlayers.size() != skins || s.listImageFramePlayers.size() != skins ||
        s.listButtonBuyPlayers.size() != skins || s.listTxtPricePlayers.size() != skins ||
        s.listMaterialPlayers.size() != skins)
      return "the skin lists (labels, frames, buy buttons, prices, materials) need 5 entries each";
    if (s.listPets.size() > size_t(ShopController::kPets)) return "at most 5 pets";
    // Longer label and frame lists are accepted, because the pet loop runs only as far as
    // listPets.
    if (s.listTextSelectedPets.size() < s.listPets.size() || s.listImageFramePets.size() < s.listPets.size())
      return "every pet needs a label and a frame";
    if (s.listUnlockPets.size() != size_t(ShopController::kPets) ||
        s.listLevelUnlockPet.size() != size_t(ShopController::kPets) || s.listUnlockPlayers.size() != skins ||
        s.priceUnlockPlayer.size() != skins)
      return "the unlock, level and price tables hold 5 entries";
    return "";
  });
}

}  // namespace game
