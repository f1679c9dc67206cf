/*
 * Sells locked shop items through a roulette, keeps the player's pick and pays coins for rewarded
 * videos. LoadData fills one slot per child of buttonsParent, and that child index doubles as the
 * item index in the saved states, the sprite list and the stand. A purchase runs from UnlockItem
 * through roulette to finishRoll, with the result saved before the animation starts. Closing the
 * shop mid-roll parks the result in pendingWin_, which the next onEnable presents. LoadData has to
 * run before a roll, because roulette and finishRoll work on the slots it fills.
 */
#include "shop/ShopManager.h"

#include <utility>

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Services.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/store/Store.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "run/PlayerPrefsManager.h"
#include "run/UIManager.h"
#include "run/Utils.h"
#include "services/GoogleAdsController.h"
#include "shop/ShopButton.h"

namespace Corvane {

size_t ShopManager::cellCount() const { return buttonsParent ? buttonsParent->childCount() : 0; }

void ShopManager::play(platform::AudioSource* sound) {
  if (sound) sound->play();
}

int ShopManager::SelectedItem(platform::World& world) {
  return platform::Services::of(world).store().getInt(kSelectedKey, -1);
}

void ShopManager::onEnable() {
  auto& ads = game::GoogleAdsController::statics(world());
  statics(world()).onRewardedVideoPressed.add(this, &ShopManager::PlayRewardedVideo);
  ads.onRewardShopCoins.add(this, &ShopManager::VideoPaid);
  ads.onRewardedClosed.add(this, &ShopManager::VideoClosed);
  // finishRoll neither charges nor saves the unlock, so replaying a parked win costs nothing more.
  // The exchange empties pendingWin_ first, so reopening the shop again does not celebrate the
  // same item twice.
  if (pendingWin_ >= 0) {
    won_ = std::exchange(pendingWin_, -1);
    unlocking = true;  // finishRoll ends it
    finishRoll();
  }
  // Comes after finishRoll because OpenShop hides the buy button only while unlocking is false; a
  // parked win that completed the collection therefore retires the button here.
  OpenShop();
  // The stand shows the item last picked.
  const int selected = SelectedItem(world());
  if (rotatingItemParent && selected >= 0 && IsItemUnlocked(selected) && !unlocking) {
    for (size_t i = 0; i < rotatingItemParent->childCount(); ++i)
      rotatingItemParent->child(i)->setActive(int(i) == selected);
  }
}

void ShopManager::onStart() {
  if (rewardVideoAmountText) rewardVideoAmountText->text = "+" + Utils::FormatAmountString(rewardAmount);
  if (unlockRandomPriceText) unlockRandomPriceText->text = Utils::FormatAmountString(itemPrice);
  LoadData();
  AddListeners();
}

void ShopManager::LoadData() {
  // Item 0 is owned from the start, which gives the highlight below a valid fallback.
  UnlockItem(0);
  shopButtons.assign(cellCount(), nullptr);
  // Returning here leaves every slot null. The loops over shopButtons skip null slots, and
  // roulette then finds nothing to win and does not charge.
  if (itemsSprites.size() < cellCount()) {
    platform::Log::error("Not enough Sprites added to the itemsSprites Array, configuration Impossible");
    return;
  }
  for (size_t i = 0; i < cellCount(); ++i) {
    const bool unlocked = IsItemUnlocked(int(i));
    auto* cell = buttonsParent->child(i)->getComponent<ShopButton>();
    // The slot stays null instead of being dropped, so later cells keep their item index.
    if (!cell) continue;
    if (cell->itemImage) cell->itemImage->sprite = itemsSprites[i];
    // A stored pick counts only while its item is unlocked: with 3 stored but item 3 locked, cell
    // 0 is highlighted.
    const int selected =
        SelectedItem(world()) >= 0 && IsItemUnlocked(SelectedItem(world())) ? SelectedItem(world()) : 0;
    cell->SetSelected(int(i) == selected);
    shopButtons[i] = cell;
    if (unlocked) {
      if (cell->containerImage) cell->containerImage->sprite = unlockedSprite;
    } else {
      cell->Lock();
      if (cell->containerImage) cell->containerImage->sprite = lockedSprite;
    }
  }
  if (unlockRandomButton && UIManager::statics(world()).COINS < itemPrice) unlockRandomButton->interactable = false;
}

void ShopManager::AddListeners() {
  if (!buttonsParent) return;
  std::vector<platform::Button*> buttons;
  for (platform::GameObject* cell : buttonsParent->children())
    cell->getComponentsInChildren<platform::Button>(buttons, true);
  // The position in the flattened button list becomes the item index, so each cell must contribute
  // exactly one button; a second one in cell 0 would shift the indices of all later cells. k is
  // captured by value because the loop variable is gone when a click arrives.
  for (size_t k = 0; k < buttons.size(); ++k) buttons[k]->clicked.add(this, [this, k] { SelectItem(int(k)); });
}

void ShopManager::OpenShop() {
  if (!unlockRandomButton) return;
  const bool affordable = UIManager::statics(world()).COINS >= itemPrice;
  unlockRandomButton->interactable = affordable;
  // Plainly out of reach when the balance is short: greyed, the price in red.
  if (auto* image = unlockRandomButton->gameObject().getComponent<platform::Image>()) {
    // Zero alpha in randomColor_ means the button's own colour has not been taken yet. It is taken
    // before the first greying, since a later reading could pick up the grey and make it the
    // normal colour.
    if (randomColor_.a == 0.0f) randomColor_ = image->color;
    image->color = affordable ? randomColor_ : platform::Vec4(0.5f, 0.53f, 0.56f, 1.0f);
  }
  if (unlockRandomPriceText)
    unlockRandomPriceText->color = affordable ? platform::Vec4(1.0f) : platform::Vec4(1.0f, 0.42f, 0.38f, 1.0f);
  // The last item is saved when its roll starts; the button goes only once that roll is over.
  if (!unlocking && AllItemsUnlocked()) unlockRandomButton->gameObject().setActive(false);
}

// Checks no balance itself: the button's interactable flag and the test in onUpdate do that before
// calling. The unlocking flag turns away a second request while a roll is under way, which would
// otherwise charge again.
void ShopManager::UnlockItem() {
  if (unlocking) return;
  unlocking = true;
  roll_ = startRoutine(roulette());
  OpenShop();
}

void ShopManager::UnlockItem(int itemIndex) { PlayerPrefsManager::SetItemUnlockedState(world(), itemIndex, 1); }

bool ShopManager::IsItemUnlocked(int itemIndex) const {
  return PlayerPrefsManager::GetItemUnlockedState(world(), itemIndex) == 1;
}

// A grid without cells counts as fully unlocked, so OpenShop hides the buy button in that case
// too.
bool ShopManager::AllItemsUnlocked() const {
  for (size_t i = 0; i < cellCount(); ++i)
    if (!IsItemUnlocked(int(i))) return false;
  return true;
}

platform::Routine ShopManager::roulette() {
  // The candidates are fixed before the draw. The won item therefore stays in the list after it is
  // saved as unlocked, and the hops can still land on it. Cells without a ShopButton are left out,
  // which is why finishRoll can use its slot without a null test.
  unlockableItems.clear();
  for (size_t i = 0; i < shopButtons.size(); ++i)
    if (shopButtons[i] && !IsItemUnlocked(int(i))) unlockableItems.push_back(int(i));
  // Nothing left to win: no charge (charging here would take coins for nothing).
  if (unlockableItems.empty()) {
    unlocking = false;
    co_await platform::NextFrame{};
    co_return;
  }
  // The item the roll lands on is drawn now and saved with the price in one commit: paid is
  // delivered even if the game is killed mid-roll. The hops that follow only show it.
  won_ = unlockableItems[size_t(platform::Random::range(0, int(unlockableItems.size())))];
  {
    // The block bounds the batch's lifetime, so the batch ends before the routine first suspends.
    const platform::Store::Batch purchase(platform::Services::of(world()).store());
    UIManager::AddCoins(world(), -itemPrice);
    UnlockItem(won_);
  }
  const float suspenseDuration = kSuspenseSeconds;
  float timer = 0.0f;
  // The wait between hops starts at one frame and grows by one frame time per hop, so the roulette
  // slows down. At a steady 1/64 s, hops fall on frames 1, 3, 6, 10 and so on; the three seconds
  // span 192 frames and the 19th and last hop comes on frame 190.
  float timeToSwitch = world().time().deltaTime;
  float switchTimer = 0.0f;
  unlockableIndex_ = unlockableItems[0];
  Switch(unlockableIndex_);
  while (timer < suspenseDuration) {
    const float dt = world().time().deltaTime;
    switchTimer += dt;
    if (switchTimer >= timeToSwitch) {
      switchTimer = 0.0f;
      timeToSwitch += dt;
      unlockableIndex_ = unlockableItems[size_t(platform::Random::range(0, int(unlockableItems.size())))];
      Switch(unlockableIndex_);
      play(randomSound);
    }
    timer += dt;
    co_await platform::NextFrame{};
  }
  finishRoll();
  co_await platform::NextFrame{};
}

// Ends a roll for both roulette and onEnable. It moves the highlight from wherever the last hop
// left it to won_, opens that cell and makes the item the stored pick. The unlocking flag falls
// last, so subscribers reached through ShowItem still see the roll as running.
void ShopManager::finishRoll() {
  unlockableIndex_ = won_;
  Switch(unlockableIndex_);
  ShopButton* won = shopButtons[size_t(unlockableIndex_)];
  won->Unlock();
  if (won->containerImage) won->containerImage->sprite = unlockedSprite;
  ShowItem(unlockableIndex_);
  platform::Services::of(world()).store().setInt(kSelectedKey, unlockableIndex_);
  play(unlockedItemSound);
  if (celebration) celebration->play();
  unlocking = false;
}

// Closing the shop stops the roulette with its object. The item was saved when the roll began;
// the grid shows it when the shop opens again (objects are not switched on while the panel is
// being switched off).
void ShopManager::onDisable() {
  auto& ads = game::GoogleAdsController::statics(world());
  statics(world()).onRewardedVideoPressed.remove(this, &ShopManager::PlayRewardedVideo);
  ads.onRewardShopCoins.remove(this, &ShopManager::VideoPaid);
  ads.onRewardedClosed.remove(this, &ShopManager::VideoClosed);
  if (roll_) stopRoutine(roll_);
  roll_ = 0;
  // An empty candidate list means nothing was drawn, so there is no win to park.
  const bool interrupted = unlocking && !unlockableItems.empty();
  unlocking = false;
  // An object being destroyed will not open again, so parking the win would serve nothing; the
  // unlock itself is already saved.
  if (!interrupted || gameObject().destroying()) return;
  pendingWin_ = won_;
}

// A locked item can be highlighted and previewed on the stand, but only an unlocked one replaces
// the stored pick.
void ShopManager::SelectItem(int itemIndex) {
  for (size_t i = 0; i < shopButtons.size(); ++i)
    if (shopButtons[i]) shopButtons[i]->SetSelected(int(i) == itemIndex);
  ShowItem(itemIndex);
  if (IsItemUnlocked(itemIndex)) platform::Services::of(world()).store().setInt(kSelectedKey, itemIndex);
}

void ShopManager::ShowItem(int itemIndex) {
  platform::Delegate<int>& onItemSelected = statics(world()).onItemSelected;
  if (!onItemSelected.empty()) onItemSelected.invoke(itemIndex);
  if (rotatingItemParent) {
    for (size_t i = 0; i < rotatingItemParent->childCount(); ++i)
      rotatingItemParent->child(i)->setActive(int(i) == itemIndex);
  }
  play(randomSound);
}

// Moves only the highlight. The hops use it instead of ShowItem so that passing over an item
// neither notifies onItemSelected nor changes the stand.
void ShopManager::Switch(int index) {
  for (size_t i = 0; i < shopButtons.size(); ++i)
    if (shopButtons[i]) shopButtons[i]->SetSelected(int(i) == index);
}

void ShopManager::CloseShop() {
  if (uiManager) uiManager->SetMenu();
}

void ShopManager::RewardVideoButtonCallback() { statics(world()).onRewardedVideoPressed.invoke(rewardAmount); }

void ShopManager::PlayRewardedVideo(int amount) {
  auto* ads = game::GoogleAdsController::statics(world()).instance;
  if (!ads || !ads->RewardedAdReady()) {
    Say("No video right now");
    return;
  }
  // Amount and paid flag are set before the ad is shown, so that its callbacks find them ready.
  // The reward type marks the request as one for shop coins.
  videoAmount_ = amount;
  videoPaid_ = false;
  ads->currentTYPEREWARDVIDEO = game::TYPEREWARDVIDEO::SHOPCOIN;
  ads->ShowRewardedAd();
}

// Zeroing videoAmount_ after paying makes a repeated reward notice return at the first test, so
// one video pays once. OpenShop then re-tests the price: with 450 coins, a price of 500 and a
// reward of 100, the buy button becomes available.
void ShopManager::VideoPaid() {
  if (videoAmount_ <= 0) return;
  UIManager::AddCoins(world(), videoAmount_);
  Say("+" + Utils::FormatAmountString(videoAmount_) + " coins!");
  if (celebration) celebration->play();
  play(unlockedItemSound);
  videoPaid_ = true;
  videoAmount_ = 0;
  OpenShop();
}

// After a paid video the amount is already 0 and no message appears. Closed early, a 100-coin
// video still has 100 here, so the hint is shown and the amount dropped; the reward notice must
// therefore come before the closing one.
void ShopManager::VideoClosed() {
  if (videoAmount_ > 0 && !videoPaid_) Say("Watch the video to the end for the coins");
  videoAmount_ = 0;
}

// A new message replaces the current one and restarts the full display time; messages are not
// queued.
void ShopManager::Say(const std::string& message) {
  if (!messageText) return;
  messageText->text = message;
  messageText->gameObject().setActive(true);
  messageLeft_ = kMessageSeconds;
}

// The keyboard shortcut obeys the button's balance rule, so it cannot spend coins the player
// does not have.
void ShopManager::onUpdate() {
  // The outer test keeps the countdown idle once it has run out, so the text is hidden once per
  // message and not on every frame.
  if (messageLeft_ > 0.0f) {
    messageLeft_ -= world().time().deltaTime;
    if (messageLeft_ <= 0.0f && messageText) messageText->gameObject().setActive(false);
  }
  if (world().input().getKeyDown(platform::Key::A) && UIManager::statics(world()).COINS >= itemPrice) UnlockItem();
}

PLATFORM_REGISTER_COMPONENT(ShopManager) {
  t.field("uiManager", &ShopManager::uiManager);
  t.field("buttonsParent", &ShopManager::buttonsParent);
  t.field("itemsSprites", &ShopManager::itemsSprites);
  t.field("itemPrice", &ShopManager::itemPrice);
  t.field("unlockRandomButton", &ShopManager::unlockRandomButton);
  t.field("unlockRandomPriceText", &ShopManager::unlockRandomPriceText);
  t.field("rotatingItemParent", &ShopManager::rotatingItemParent);
  t.field("lockedSprite", &ShopManager::lockedSprite);
  t.field("unlockedSprite", &ShopManager::unlockedSprite);
  t.field("randomSound", &ShopManager::randomSound);
  t.field("unlockedItemSound", &ShopManager::unlockedItemSound);
  t.field("rewardAmount", &ShopManager::rewardAmount);
  t.field("rewardVideoAmountText", &ShopManager::rewardVideoAmountText);
  t.field("messageText", &ShopManager::messageText);
  t.field("celebration", &ShopManager::celebration);
  t.method("OpenShop", &ShopManager::OpenShop);
  // UnlockItem is overloaded, so the cast selects which version is bound; the one taking an index
  // needs a name of its own.
  t.method("UnlockItem", static_cast<void (ShopManager::*)()>(&ShopManager::UnlockItem));
  t.method("UnlockItemIndex", static_cast<void (ShopManager::*)(int)>(&ShopManager::UnlockItem));
  t.method("IsItemUnlocked", &ShopManager::IsItemUnlocked);
  t.method("AllItemsUnlocked", &ShopManager::AllItemsUnlocked);
  t.method("SelectItem", &ShopManager::SelectItem);
  t.method("ShowItem", &ShopManager::ShowItem);
  t.method("Switch", &ShopManager::Switch);
  t.method("CloseShop", &ShopManager::CloseShop);
  t.method("RewardVideoButtonCallback", &ShopManager::RewardVideoButtonCallback);
  t.method("PlayRewardedVideo", &ShopManager::PlayRewardedVideo);
  t.method("unlocking", &ShopManager::unlockingNow);
  t.check([](const ShopManager& s) -> std::string {
    // roulette charges by adding -itemPrice, so a price of -500 would pay the player 500 coins per
    // roll.
    if (s.itemPrice < 0) return "itemPrice must not be negative";
    return "";
  });
}

}  // namespace Corvane
