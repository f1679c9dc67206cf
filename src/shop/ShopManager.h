#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Delegate.h"
#include "platform/core/World.h"
#include "platform/time/Routine.h"

namespace platform {
class AudioSource;
class Button;
class ParticleEffect;
class Text;
}  // namespace platform

namespace Corvane {

class ShopButton;
class UIManager;

// The item shop: one price buys a three-second roulette over the locked items that unlocks
// the one it stops on; unlocked items can be picked to show their model on the stand.
class ShopManager : public platform::Component {
 public:
  static constexpr float kSuspenseSeconds = 3.0f;

  // The design's class-level fields: one set per world, outliving scene loads.
  struct Statics {
    platform::Delegate<int> onRewardedVideoPressed;  // amount
    platform::Delegate<int> onItemSelected;          // itemIndex
  };
  static Statics& statics(platform::World& world) { return world.state<Statics>(); }

  UIManager* uiManager = nullptr;
  platform::GameObject* buttonsParent = nullptr;
  std::vector<std::string> itemsSprites;
  int itemPrice = 500;
  platform::Button* unlockRandomButton = nullptr;
  platform::Text* unlockRandomPriceText = nullptr;
  platform::GameObject* rotatingItemParent = nullptr;
  std::string lockedSprite;
  std::string unlockedSprite;
  platform::AudioSource* randomSound = nullptr;
  platform::AudioSource* unlockedItemSound = nullptr;
  int rewardAmount = 100;
  platform::Text* rewardVideoAmountText = nullptr;
  // Says what became of the video (none loaded, skipped, paid); hidden after kMessageSeconds.
  platform::Text* messageText = nullptr;
  // Shown when a purchase or a video's coins land.
  platform::ParticleEffect* celebration = nullptr;

  static constexpr float kMessageSeconds = 2.5f;
  // The item the player picked last, carried in play and shown on the stands (-1: none yet).
  static constexpr const char* kSelectedKey = "ITEMSELECTED";
  static int SelectedItem(platform::World& world);

  void OpenShop();
  void UnlockItem();
  void UnlockItem(int itemIndex);
  bool IsItemUnlocked(int itemIndex) const;
  bool AllItemsUnlocked() const;
  void SelectItem(int itemIndex);
  void ShowItem(int itemIndex);
  void Switch(int index);
  void CloseShop();
  void RewardVideoButtonCallback();
  // The video button's subscriber: plays a rewarded video that pays `amount` when finished.
  void PlayRewardedVideo(int amount);
  void Say(const std::string& message);

  bool unlockingNow() const { return unlocking; }
  const std::vector<ShopButton*>& cells() const { return shopButtons; }
  const std::vector<int>& unlockable() const { return unlockableItems; }

  void onEnable() override;
  void onDisable() override;
  void onStart() override;
  void onUpdate() override;

 private:
  void LoadData();
  void AddListeners();
  platform::Routine roulette();
  size_t cellCount() const;
  static void play(platform::AudioSource* sound);
  void finishRoll();
  void VideoPaid();
  void VideoClosed();

  std::vector<ShopButton*> shopButtons;
  bool unlocking = false;
  std::vector<int> unlockableItems;
  int unlockableIndex_ = 0;
  int won_ = 0;  // drawn and saved when the roll starts
  uint64_t roll_ = 0;
  int pendingWin_ = -1;  // won by a roll the closing of the shop cut short
  int videoAmount_ = 0;   // coins a video under way pays when finished
  bool videoPaid_ = false;
  float messageLeft_ = 0.0f;
  platform::Vec4 randomColor_{0.0f};
};

}  // namespace Corvane
