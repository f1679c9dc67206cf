/*
 * Turns the two primitives each store supplies, peek and put, into typed reads and writes, and
 * picks the data folder and opens the persistent store. Reads go through peek and fall back to the
 * default when the key is absent or holds the other type. Opening yields a store even when the
 * file is unusable, with the reason logged.
 */
#include "platform/store/Store.h"

#include <cstdlib>

#include "platform/core/Log.h"
#include "platform/store/SqliteStore.h"

namespace platform {

int32_t Store::getInt(std::string_view key, int32_t defaultValue) const {
  const auto value = peek(key);
  const auto* number = value ? std::get_if<int32_t>(&*value) : nullptr;
  return number ? *number : defaultValue;
}

std::string_view Store::viewString(std::string_view key, std::string_view defaultValue) const {
  const auto value = peek(key);
  // The view points at the store's own text, not into the local optional, so it outlives this
  // function.
  const auto* text = value ? std::get_if<std::string_view>(&*value) : nullptr;
  return text ? *text : defaultValue;
}

std::string Store::getString(std::string_view key, std::string_view defaultValue) const {
  return std::string(viewString(key, defaultValue));
}

std::optional<StoreValue> Store::find(std::string_view key) const {
  const auto value = peek(key);
  if (!value) return std::nullopt;
  if (const auto* number = std::get_if<int32_t>(&*value)) return *number;
  // The text is copied here, so the result stays valid after later writes.
  return std::string(std::get<std::string_view>(*value));
}

void Store::set(std::string_view key, const StoreValue& value) {
  if (const auto* number = std::get_if<int32_t>(&value)) {
    put(key, *number);
  } else {
    put(key, std::string_view(std::get<std::string>(value)));
  }
}

std::filesystem::path defaultDataDir() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // An unset, empty or relative value falls through to HOME.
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
  // A filled reason means the store came back detached, not that opening failed.
  if (!reason.empty()) {
    Log::error("store: progress cannot be saved (" + reason +
               "); it is kept in memory and saved as soon as the file can be written");
  }
  return store;
}

}  // namespace platform
