/*
 * Holds the entries in a sorted map whose transparent comparison looks up a string_view without
 * building a std::string.
 */
#include "platform/store/MemoryStore.h"

namespace platform {

std::optional<StoreValue> MemoryStore::find(std::string_view key) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  // A copy, so it outlives a later set() or deleteKey() of the same key.
  return it->second;
}

void MemoryStore::set(std::string_view key, const StoreValue& value) {
  if (const auto it = values_.find(key); it != values_.end()) {
    it->second = value;
  } else {
    // Only a new key pays for its own string.
    values_.emplace(std::string(key), value);
  }
}

void MemoryStore::deleteKey(std::string_view key) {
  if (const auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

void MemoryStore::deleteAll() { values_.clear(); }

// Copies in ascending key order, so the caller may change the store while looping over them.
std::vector<std::string> MemoryStore::keys() const {
  std::vector<std::string> out;
  out.reserve(values_.size());
  for (const auto& [key, value] : values_) out.push_back(key);
  return out;
}

}  // namespace platform
