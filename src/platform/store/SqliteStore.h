#pragma once
#include <stdexcept>

#include "platform/store/MemoryStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// The data folder or its store file cannot be used (not creatable, not writable, locked, I/O).
class StoreError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace detail {
struct SqliteCloser {
  void operator()(sqlite3* db) const;
};
struct SqliteFinalizer {
  void operator()(sqlite3_stmt* statement) const;
};
}  // namespace detail
using SqliteHandle = std::unique_ptr<sqlite3, detail::SqliteCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, detail::SqliteFinalizer>;

// The store in <dataDir>/progress.db: one row per key with its type, WAL journal with
// synchronous=FULL, every write committed before it returns. Reads are served from a copy
// loaded at open, so they never touch the disk.
class SqliteStore final : public Store {
 public:
  static constexpr const char* kFileName = "progress.db";

  // A file that is not a readable store is moved aside (with its companions) to
  // progress.db.corrupt-YYYYMMDD-HHMMSS[-N], reported in one error line, and replaced by an
  // empty store. Throws StoreError when the folder or the file cannot be used.
  static std::unique_ptr<SqliteStore> open(const std::filesystem::path& dataDir);

  std::optional<StoreValue> find(std::string_view key) const override { return cache_.find(key); }
  void set(std::string_view key, StoreValue value) override;
  void deleteKey(std::string_view key) override;
  void deleteAll() override;
  std::vector<std::string> keys() const override { return cache_.keys(); }

 private:
  SqliteStore(SqliteHandle db, MemoryStore contents);
  std::string commit(sqlite3_stmt* statement);

  SqliteHandle db_;
  SqliteStatement upsert_;
  SqliteStatement delete_;
  SqliteStatement deleteAll_;
  MemoryStore cache_;
};

}  // namespace platform
