/*
 * Typed reads built on a store's own find(), the choice of the data folder, and the opening of the
 * persistent store.
 */
#include "platform/store/Store.h"

#include <cstdlib>

#include "platform/core/Log.h"
#include "platform/store/SqliteStore.h"

namespace platform {

int32_t Store::getInt(std::string_view key, int32_t defaultValue) const {
  const auto value = find(key);
  // Null both for an absent key and for a stored string, so either one ends in the default.
  const auto* number = value ? std::get_if<int32_t>(&*value) : nullptr;
  return number ? *number : defaultValue;
}

std::string Store::getString(std::string_view key, std::string_view defaultValue) const {
  auto value = find(key);
  auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
  // find() returned a local copy, so its text can be moved out without touching the store.
  return text ? std::move(*text) : std::string(defaultValue);
}

std::filesystem::path defaultDataDir() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // An empty or relative value fails this test and falls through to HOME.
  if (dataHome && std::filesystem::path(dataHome).is_absolute()) {
    return std::filesystem::path(dataHome) / "crowdrun";
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "") / ".local" / "share" / "crowdrun";
}

std::string Store::backupTo(const std::filesystem::path&) { return "this store is kept in memory only"; }

std::unique_ptr<Store> openStore(const std::filesystem::path& dataDir) {
  std::string reason;
  auto store = SqliteStore::openOrDetach(dataDir, reason);
  // A non-empty reason still comes with a usable store, so this only logs.
  if (!reason.empty()) {
    Log::error("store: progress cannot be saved (" + reason +
               "); it is kept in memory and saved as soon as the file can be written");
  }
  return store;
}

}  // namespace platform
