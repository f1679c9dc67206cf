#pragma once
#include <map>

#include "platform/store/Store.h"

namespace platform {

// A store that lives as long as the object: for tests, the fallback when no file can be used,
// and the file store's copy of its contents.
class MemoryStore final : public Store {
 public:
  std::optional<StoreValue> find(std::string_view key) const override;
  void set(std::string_view key, const StoreValue& value) override;
  void deleteKey(std::string_view key) override;
  void deleteAll() override;
  std::vector<std::string> keys() const override;

 private:
  std::map<std::string, StoreValue, std::less<>> values_;
};

}  // namespace platform
