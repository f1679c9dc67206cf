#pragma once
#include <set>

#include "platform/core/Result.h"
#include "platform/store/MemoryStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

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
// synchronous=FULL, every write committed before it returns (or, inside a batch, with the
// batch). Reads are served from a copy loaded at open, so they never touch the disk.
//
// A write that cannot be saved (disk full, file gone read-only) stays pending; the first later
// write that can be saved commits every pending one with it. A store that cannot be opened for
// writing plays from what the file holds when it can be read, so pending writes only ever add to
// it; a file that could not be read at all is set aside before anything is written. A file removed or replaced while
// the store is open is noticed at the next write: the store reopens it and writes its whole state again.
class SqliteStore final : public Store {
 public:
  static constexpr const char* kFileName = "progress.db";

  // A file that is not a readable store is moved aside (with its companions) to
  // progress.db.corrupt-YYYYMMDD-HHMMSS[-N], reported in one error line, and replaced by an
  // empty store. An error when the folder or the file cannot be used.
  static Result<std::unique_ptr<SqliteStore>> open(const std::filesystem::path& dataDir);
  // As open, but a folder or file that cannot be used gives an empty store that tries the file
  // again at every write; reason then holds why.
  static std::unique_ptr<SqliteStore> openOrDetach(const std::filesystem::path& dataDir, std::string& reason);
  ~SqliteStore() override;

  // Has SQLite allocate from BlockPool::shared() (the program's start calls it, through
  // installLibraryAllocators). Only before SQLite's first use in the process: it then stays on
  // the heap, as it does in an AddressSanitizer build. Returns usesBlockPool().
  static bool useBlockPool();
  static bool usesBlockPool();

  std::optional<StoreValue> find(std::string_view key) const override { return cache_.find(key); }
  void set(std::string_view key, const StoreValue& value) override;
  void deleteKey(std::string_view key) override;
  void deleteAll() override;
  std::vector<std::string> keys() const override { return cache_.keys(); }
  void beginBatch() override { ++batchDepth_; }
  void endBatch() override;
  std::string saveProblem() const override { return problem_; }
  uint64_t saves() const override { return saves_; }
  std::string readProblem() const override { return readProblem_; }
  void checkpoint() override;

  // The SQLite backup of every committed write, the -wal file's included.
  std::string backupTo(const std::filesystem::path& file) override;

  struct FileId {
    uint64_t device = 0, inode = 0;  // inode 0: no such file
    bool operator==(const FileId&) const = default;
  };

 private:
  static std::unique_ptr<SqliteStore> openOrThrow(const std::filesystem::path& dataDir);
  struct Statements {
    SqliteStatement begin, commit, rollback, upsert, remove, removeAll;
  };

  explicit SqliteStore(std::filesystem::path file);
  void attach(SqliteHandle db);
  void flush();
  void reconnectIfNeeded();
  void writePending();
  void rememberFiles();
  bool filesReplaced() const;
  void markPending(std::string_view key);

  using KeySet = std::set<std::string, std::less<>>;

  std::filesystem::path file_;
  std::filesystem::path walFile_;
  SqliteHandle db_;  // null while the file cannot be opened
  Statements statements_;
  MemoryStore cache_;
  KeySet pending_;           // keys changed and not yet saved
  bool rewriteAll_ = false;  // the file must be made to hold exactly the cache
  int batchDepth_ = 0;
  std::string problem_;
  uint64_t saves_ = 0;
  std::string readProblem_;
  bool unread_ = false;  // a file was there at open and nothing of it could be read
  FileId dbId_, walId_;
};

}  // namespace platform
