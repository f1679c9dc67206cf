#pragma once
#include <map>

#include "platform/store/NodeStock.h"
#include "platform/store/Store.h"

namespace platform {

// A store that lives as long as the object: for tests, the fallback when no file can be used,
// and the file store's copy of its contents. New keys take spare entries made with the store,
// so writes during play allocate nothing.
class MemoryStore final : public Store {
 public:
  MemoryStore();

  std::optional<StoreValueView> peek(std::string_view key) const override;
  void put(std::string_view key, StoreValueView value) override;
  void deleteKey(std::string_view key) override;
  void deleteAll() override;
  std::vector<std::string> keys() const override;

 private:
  using Entries = std::map<std::string, StoreValue, std::less<>>;
  Entries values_;
  NodeStock<Entries> spare_;
};

}  // namespace platform
