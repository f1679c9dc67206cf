/*
 * Reads and writes integers in the platform store under fixed keys or a prefix joined with an
 * index. Nothing is kept here: each call fetches the store anew, so the two namespaces see each
 * other's writes wherever their key texts agree. Getters supply the value for a key that was never
 * written, and setters pass theirs on without a range check.
 */
#include "run/PlayerPrefsManager.h"

#include "platform/core/Services.h"
#include "platform/store/Store.h"

namespace Corvane {

// These texts are the names in the player's saved data, so a changed one would no longer find the
// values stored before. The constants in game::prefs repeat them and must stay the same.
const std::string PlayerPrefsManager::COINSKEY = "COINS";
const std::string PlayerPrefsManager::ITEMUNLOCKEDKEY = "ITEMUNLOCKED";
const std::string PlayerPrefsManager::SOUNDKEY = "SOUNDS";
const std::string PlayerPrefsManager::LEVELKEY = "LEVEL";

namespace {
platform::Store& store() { return platform::Services::store(); }
}  // namespace

int PlayerPrefsManager::GetCoins() { return store().getInt(COINSKEY, 0); }
void PlayerPrefsManager::SaveCoins(int coinsAmount) { store().setInt(COINSKEY, coinsAmount); }
// A missing key reads 0 for item 0 as well, unlike players and pets, whose index 0 starts at 1.
int PlayerPrefsManager::GetItemUnlockedState(int itemIndex) {
  return store().getInt(game::prefs::indexedKey(ITEMUNLOCKEDKEY, itemIndex), 0);
}
void PlayerPrefsManager::SetItemUnlockedState(int itemIndex, int state) {
  store().setInt(game::prefs::indexedKey(ITEMUNLOCKEDKEY, itemIndex), state);
}
int PlayerPrefsManager::GetSoundState() { return store().getInt(SOUNDKEY, 0); }
void PlayerPrefsManager::SetSoundState(int state) { store().setInt(SOUNDKEY, state); }
int PlayerPrefsManager::GetLevel() { return store().getInt(LEVELKEY, 0); }
void PlayerPrefsManager::SaveLevel(int level) { store().setInt(LEVELKEY, level); }

}  // namespace Corvane

namespace game::prefs {

namespace {
platform::Store& store() { return platform::Services::store(); }
// Used only as the default for a missing key: once a state is stored for index 0, even 0, the
// stored one is returned.
int ownedByDefault(int index) { return index == 0 ? 1 : 0; }
}  // namespace

// As nothing separates the two, a prefix ending in a digit could collide with another key: "A1"
// with 1 and "A" with 11 both give "A11".
std::string indexedKey(std::string_view prefix, int index) { return std::string(prefix) + std::to_string(index); }
std::string unlockedPlayerKey(int index) { return indexedKey(kUnlockedPlayerPrefix, index); }
std::string unlockedPetKey(int index) { return indexedKey(kUnlockedPetPrefix, index); }
std::string itemUnlockedKey(int index) { return indexedKey(kItemUnlockedPrefix, index); }

int GetUnlockedPlayer(int index) { return store().getInt(unlockedPlayerKey(index), ownedByDefault(index)); }
void SetUnlockedPlayer(int index, int state) { store().setInt(unlockedPlayerKey(index), state); }
int GetUnlockedPet(int index) { return store().getInt(unlockedPetKey(index), ownedByDefault(index)); }
void SetUnlockedPet(int index, int state) { store().setInt(unlockedPetKey(index), state); }
int GetIndexPlayer() { return store().getInt(kIndexPlayer, 0); }
void SetIndexPlayer(int index) { store().setInt(kIndexPlayer, index); }
int GetIndexPet() { return store().getInt(kIndexPet, 0); }
void SetIndexPet(int index) { store().setInt(kIndexPet, index); }
// A key never written reads 0, which stands for on, so music starts switched on.
int GetMusicState() { return store().getInt(kMusic, 0); }
void SetMusicState(int state) { store().setInt(kMusic, state); }

}  // namespace game::prefs
