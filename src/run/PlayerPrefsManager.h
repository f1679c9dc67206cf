#pragma once
#include <string>
#include <string_view>

namespace Corvane {

// The framework's typed access to four keys of the persistent store.
class PlayerPrefsManager {
 public:
  static int GetCoins();
  static void SaveCoins(int coinsAmount);
  static int GetItemUnlockedState(int itemIndex);
  static void SetItemUnlockedState(int itemIndex, int state);
  static int GetSoundState();
  static void SetSoundState(int state);
  static int GetLevel();
  static void SaveLevel(int level);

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
int GetUnlockedPlayer(int index);
void SetUnlockedPlayer(int index, int state);
int GetUnlockedPet(int index);
void SetUnlockedPet(int index, int state);
int GetIndexPlayer();
void SetIndexPlayer(int index);
int GetIndexPet();
void SetIndexPet(int index);
int GetMusicState();
void SetMusicState(int state);

}  // namespace game::prefs
