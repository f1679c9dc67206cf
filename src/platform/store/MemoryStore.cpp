/*
 * Holds int and text values in a sorted map whose nodes are recycled. New keys draw prepared nodes
 * from spare_, deleted ones return there, and overwriting changes the value in its existing node.
 * When the stock runs dry, writes still work but allocate.
 */
#include "platform/store/MemoryStore.h"

namespace platform {
namespace {

// Enough for every key the game writes; keys and texts up to the room are written in place.
constexpr size_t kSpareEntries = 64;
constexpr size_t kKeyRoom = 48;
constexpr size_t kTextRoom = 32;

void assign(StoreValue& slot, StoreValueView value) {
  if (const auto* number = std::get_if<int32_t>(&value)) {
    slot = *number;
  } else if (auto* text = std::get_if<std::string>(&slot)) {
    text->assign(std::get<std::string_view>(value));
  } else {
    slot.emplace<std::string>(std::get<std::string_view>(value));
  }
}

}  // namespace

MemoryStore::MemoryStore() {
  spare_.fill(kSpareEntries, [] {
    // Both strings are moved out because a copy need not keep the reserved room.
    std::string key;
    key.reserve(kKeyRoom);
    std::string text;
    text.reserve(kTextRoom);
    return std::pair<std::string, StoreValue>(std::move(key), std::move(text));
  });
}

std::optional<StoreValueView> MemoryStore::peek(std::string_view key) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  if (const auto* number = std::get_if<int32_t>(&it->second)) return *number;
  // The view points into the stored string, so it must not be used after its key is overwritten or
  // deleted.
  return std::string_view(std::get<std::string>(it->second));
}

void MemoryStore::put(std::string_view key, StoreValueView value) {
  if (const auto it = values_.find(key); it != values_.end()) {
    assign(it->second, value);
    return;
  }
  Entries::node_type node = spare_.take();
  if (node.empty()) {
    assign(values_[std::string(key)], value);
    return;
  }
  // A key can be changed only while its node is outside the map; insert then places it in order.
  node.key().assign(key);
  assign(node.mapped(), value);
  values_.insert(std::move(node));
}

void MemoryStore::deleteKey(std::string_view key) {
  if (const auto it = values_.find(key); it != values_.end()) spare_.give(values_.extract(it));
}

void MemoryStore::deleteAll() { spare_.reclaim(values_); }

std::vector<std::string> MemoryStore::keys() const {
  std::vector<std::string> out;
  out.reserve(values_.size());
  for (const auto& [key, value] : values_) out.push_back(key);
  return out;
}

}  // namespace platform
