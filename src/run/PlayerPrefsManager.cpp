/*
 * Reads and writes the player's saved progress and settings as integers in the world's key-value
 * store. Two groups of functions share that store: the class covers coins, items, sound and level,
 * while the free functions cover skins, pets, music and vibration. Indexed entries get their key
 * from indexedKey, and reads supply the value used when a key is absent. The setters store what
 * they are given, and only the chosen skin and pet are range-checked, when they are read.
 */
#include "run/PlayerPrefsManager.h"

#include <optional>

#include "platform/core/Log.h"
#include "platform/core/Services.h"
#include "platform/core/World.h"
#include "platform/input/Haptics.h"
#include "platform/store/Store.h"

namespace Corvane {

// These texts are the keys of data already saved on devices; changing one makes the old value
// unreachable and the default appear instead.
const std::string PlayerPrefsManager::COINSKEY = "COINS";
const std::string PlayerPrefsManager::ITEMUNLOCKEDKEY = "ITEMUNLOCKED";
const std::string PlayerPrefsManager::SOUNDKEY = "SOUNDS";
const std::string PlayerPrefsManager::LEVELKEY = "LEVEL";

namespace {
platform::Store& store(platform::World& world) { return platform::Services::of(world).store(); }
}  // namespace

int PlayerPrefsManager::GetCoins(platform::World& world) { return store(world).getInt(COINSKEY, 0); }
// Replaces the balance and does not add to it, so a caller granting coins has to read the old
// amount first.
void PlayerPrefsManager::SaveCoins(platform::World& world, int coinsAmount) {
  store(world).setInt(COINSKEY, coinsAmount);
}
int PlayerPrefsManager::GetItemUnlockedState(platform::World& world, int itemIndex) {
  // Item 3 is kept under "ITEMUNLOCKED3". Unlike skins and pets, item 0 gets no special default
  // and reads as 0 until it is stored.
  return store(world).getInt(game::prefs::indexedKey(ITEMUNLOCKEDKEY, itemIndex), 0);
}
void PlayerPrefsManager::SetItemUnlockedState(platform::World& world, int itemIndex, int state) {
  store(world).setInt(game::prefs::indexedKey(ITEMUNLOCKEDKEY, itemIndex), state);
}
int PlayerPrefsManager::GetSoundState(platform::World& world) { return store(world).getInt(SOUNDKEY, 0); }
void PlayerPrefsManager::SetSoundState(platform::World& world, int state) { store(world).setInt(SOUNDKEY, state); }
int PlayerPrefsManager::GetLevel(platform::World& world) { return store(world).getInt(LEVELKEY, 0); }
void PlayerPrefsManager::SaveLevel(platform::World& world, int level) { store(world).setInt(LEVELKEY, level); }

}  // namespace Corvane

namespace game::prefs {

namespace {
platform::Store& store(platform::World& world) { return platform::Services::of(world).store(); }
// Index 0 counts as owned with nothing stored, so the fallback of storedChoice is a choice the
// player has.
int ownedByDefault(int index) { return index == 0 ? 1 : 0; }

// The bad stored values already said, so that each is said once, not by every runner.
struct BadIndexSaid {
  // Empty until a bad value is met. An empty optional differs from any int, so the first bad value
  // is reported.
  std::optional<int> player, pet;
};

// A stored choice that names no skin or pet: said in one line naming the key and the value, and
// the first one (always owned) is used, in every scene alike.
int storedChoice(platform::World& world, std::string_view key, int count, std::optional<int>& said) {
  const int index = store(world).getInt(key, 0);
  if (index >= 0 && index < count) return index;
  // Only the latest bad value is remembered: reading 7 again and again logs once, but 7, then 9,
  // then 7 logs three times. The stored value itself is not corrected.
  if (said != index) {
    said = index;
    platform::Log::error("store: \"" + std::string(key) + "\" is " + std::to_string(index) + ", which is not 0 to " +
                         std::to_string(count - 1) + "; using 0");
  }
  return 0;
}
}  // namespace

std::string indexedKey(std::string_view prefix, int index) { return std::string(prefix) + std::to_string(index); }
std::string unlockedPlayerKey(int index) { return indexedKey(kUnlockedPlayerPrefix, index); }
std::string unlockedPetKey(int index) { return indexedKey(kUnlockedPetPrefix, index); }
std::string itemUnlockedKey(int index) { return indexedKey(kItemUnlockedPrefix, index); }

int GetUnlockedPlayer(platform::World& world, int index) {
  return store(world).getInt(unlockedPlayerKey(index), ownedByDefault(index));
}
void SetUnlockedPlayer(platform::World& world, int index, int state) {
  store(world).setInt(unlockedPlayerKey(index), state);
}
int GetUnlockedPet(platform::World& world, int index) {
  return store(world).getInt(unlockedPetKey(index), ownedByDefault(index));
}
void SetUnlockedPet(platform::World& world, int index, int state) { store(world).setInt(unlockedPetKey(index), state); }
int GetIndexPlayer(platform::World& world) {
  // The memory of reported values lives in the world's state, with separate slots for skin and
  // pet, so one does not silence the other.
  return storedChoice(world, kIndexPlayer, kSkinCount, world.state<BadIndexSaid>().player);
}
void SetIndexPlayer(platform::World& world, int index) { store(world).setInt(kIndexPlayer, index); }
int GetIndexPet(platform::World& world) {
  return storedChoice(world, kIndexPet, kPetCount, world.state<BadIndexSaid>().pet);
}
void SetIndexPet(platform::World& world, int index) { store(world).setInt(kIndexPet, index); }
int GetMusicState(platform::World& world) { return store(world).getInt(kMusic, 0); }
void SetMusicState(platform::World& world, int state) { store(world).setInt(kMusic, state); }
int GetVibrationState(platform::World& world) { return store(world).getInt(kVibration, 0); }
void SetVibrationState(platform::World& world, int state) { store(world).setInt(kVibration, state); }
void Vibrate(platform::World& world, int milliseconds) {
  // Here 0 means vibration is on: a device with nothing stored vibrates, and any other state keeps
  // it still.
  if (GetVibrationState(world) == 0) platform::haptics::vibrate(milliseconds);
}

}  // namespace game::prefs
