#pragma once
#include <string>
#include <string_view>

namespace platform {
class World;
}

namespace Corvane {

// The framework's typed access to four keys of the persistent store.
class PlayerPrefsManager {
 public:
  static int GetCoins(platform::World& world);
  static void SaveCoins(platform::World& world, int coinsAmount);
  static int GetItemUnlockedState(platform::World& world, int itemIndex);
  static void SetItemUnlockedState(platform::World& world, int itemIndex, int state);
  static int GetSoundState(platform::World& world);
  static void SetSoundState(platform::World& world, int state);
  static int GetLevel(platform::World& world);
  static void SaveLevel(platform::World& world, int level);

 private:
  static const std::string COINSKEY;
  static const std::string ITEMUNLOCKEDKEY;
  static const std::string SOUNDKEY;
  static const std::string LEVELKEY;
};

}  // namespace Corvane

namespace game::prefs {

// Every key the game keeps in the persistent store. Integer keys unless noted.
inline constexpr std::string_view kCoins = "COINS";
inline constexpr std::string_view kLevel = "LEVEL";  // levels completed = index of the level to play
inline constexpr std::string_view kIndexPlayer = "IndexPlayer";
inline constexpr std::string_view kIndexPet = "IndexPet";
inline constexpr std::string_view kUnlockedPlayerPrefix = "UnlockedPlayer";
inline constexpr std::string_view kUnlockedPetPrefix = "UnlockedPet";
inline constexpr std::string_view kItemUnlockedPrefix = "ITEMUNLOCKED";
inline constexpr std::string_view kSounds = "SOUNDS";  // 0 on, 1 off
inline constexpr std::string_view kMusic = "MUSIC";    // 0 on, 1 off
inline constexpr std::string_view kVibration = "VIBRATION";  // 0 on, 1 off
inline constexpr std::string_view kGdpr = "GDPR";
inline constexpr std::string_view kCountShowAdsWin = "CountShowAds_Win";
inline constexpr std::string_view kTimeShowAdsGameOver = "TimeShowAdsGameOver";
inline constexpr std::string_view kDateCheckAdsWin = "DateCheckAds_Win";  // string, see InvariantDate.h

// Formed keys: prefix followed by the index in decimal, no separator ("ITEMUNLOCKED12").
std::string indexedKey(std::string_view prefix, int index);
std::string unlockedPlayerKey(int index);
std::string unlockedPetKey(int index);
std::string itemUnlockedKey(int index);

// Skin 0 and pet 0 are owned from the first launch.
int GetUnlockedPlayer(platform::World& world, int index);
void SetUnlockedPlayer(platform::World& world, int index, int state);
int GetUnlockedPet(platform::World& world, int index);
void SetUnlockedPet(platform::World& world, int index, int state);
// The number of skins and of pets; a stored choice outside 0..count-1 reads as 0, said once.
inline constexpr int kSkinCount = 5;
inline constexpr int kPetCount = 5;
int GetIndexPlayer(platform::World& world);
void SetIndexPlayer(platform::World& world, int index);
int GetIndexPet(platform::World& world);
void SetIndexPet(platform::World& world, int index);
int GetMusicState(platform::World& world);
void SetMusicState(platform::World& world, int state);
int GetVibrationState(platform::World& world);
void SetVibrationState(platform::World& world, int state);
// A short buzz of the device, unless the player switched vibration off.
void Vibrate(platform::World& world, int milliseconds);

}  // namespace game::prefs
