#include "platform/store/SqliteStore.h"

#include <sqlite3.h>

#include <sys/stat.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <array>
#include <atomic>
#include <cassert>
#include <climits>
#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>

#include "platform/core/BlockPool.h"
#include "platform/core/CrashPoint.h"
#include "platform/core/Log.h"

#ifdef __EMSCRIPTEN__
// The data folder lives in memory, mounted on IndexedDB by the page, which reads it back before
// main. Each commit writes the files of the store's folder that changed since the last write
// straight into that database, in the mount's own record format (so a whole-folder copy later
// skips them, and older builds' saves read as before), in one transaction that asks the browser
// to reach the disk before it completes. Transactions on one object store complete in the order
// they start, so the newest commit lands last. The rest of the folder (sound and font caches,
// rebuilt when missing) is copied whole once per launch and when the page is hidden.
// The formatter would split the JavaScript's "=>".
// clang-format off
EM_JS(void, persistToIndexedDb, (const char* storeFile), {
  const state = Module.storeSync || (Module.storeSync = {
    commits: 0, pending: 0, done: 0, failed: 0, retry: false, committedAt: 0, lastMs: 0, maxMs: 0, totalMs: 0, written: {},
    copied: false});
  const file = UTF8ToString(storeFile);
  const folder = PATH.dirname(file);
  const mount = FS.lookupPath(folder).node.mount;
  if (mount.type !== IDBFS) return;
  const copyAll = () => FS.syncfs(false, (err) => {
    if (err) console.warn("store: copying the data folder to IndexedDB failed: " + err);
  });
  // The store's file goes at every commit: two commits may share one millisecond's mtime. (No
  // destructuring: the build's minifier breaks it.)
  const write = (commit) => {
    const started = performance.now();
    const changed = [];
    const present = {};
    // The folders from the mount down to the store's: a file whose folder has no record could not
    // be read back.
    for (let dir = folder; dir.length > mount.mountpoint.length; dir = PATH.dirname(dir)) {
      const stat = FS.stat(dir);
      present[dir] = true;
      if (state.written[dir] !== stat.mtime.getTime()) changed.push({path: dir, record: {timestamp: stat.mtime, mode: stat.mode}});
    }
    for (const name of FS.readdir(folder)) {
      const path = PATH.join2(folder, name);
      const stat = FS.stat(path);
      if (!FS.isFile(stat.mode)) continue;
      present[path] = true;
      const due = path === file ? commit || state.retry : state.written[path] !== stat.mtime.getTime();
      if (!due) continue;
      /* A copy: a view would store the file's whole spare buffer. */
      const contents = MEMFS.getFileDataAsTypedArray(FS.lookupPath(path).node).slice();
      changed.push({path, record: {timestamp: stat.mtime, mode: stat.mode, contents}});
    }
    const gone = Object.keys(state.written).filter((path) => !present[path]);
    if (!changed.length && !gone.length) return;
    const failed = (error) => {
      state.retry = true;
      ++state.failed;
      console.error("store: saving to IndexedDB failed: " + error);
    };
    IDBFS.getDB(mount.mountpoint, (err, db) => {
      if (err) return failed(err);
      let transaction;
      try {
        transaction = db.transaction([IDBFS.DB_STORE_NAME], "readwrite", {durability: "strict"});
        const records = transaction.objectStore(IDBFS.DB_STORE_NAME);
        for (const entry of changed) records.put(entry.record, entry.path);
        for (const path of gone) records.delete(path);
        // Sent now, not when the frame that committed ends.
        if (transaction.commit) transaction.commit();
      } catch (e) {
        return failed(e);
      }
      ++state.pending;
      transaction.oncomplete = () => {
        --state.pending;
        for (const entry of changed) state.written[entry.path] = entry.record.timestamp.getTime();
        for (const path of gone) delete state.written[path];
        if (changed.some((entry) => entry.path === file)) state.retry = false;
        ++state.done;
        state.lastMs = performance.now() - started;
        state.maxMs = Math.max(state.maxMs, state.lastMs);
        state.totalMs += state.lastMs;
        if (!state.copied) {
          state.copied = true;
          copyAll();
        }
      };
      /* Nothing is marked written: the next commit or the page's hiding writes it again. */
      transaction.onabort = () => {
        --state.pending;
        failed(transaction.error);
      };
    });
  };
  state.write = write;
  if (!state.flushes) {
    state.flushes = true;
    const flush = () => {
      state.write(false);
      copyAll();
    };
    addEventListener("pagehide", flush);
    addEventListener("visibilitychange", () => {
      if (document.visibilityState === "hidden") flush();
    });
  }
  state.committedAt = performance.now();
  ++state.commits;
  write(true);
});
// clang-format on
#endif

namespace platform {

// The data folder or its store file cannot be used (not creatable, not writable, locked, I/O):
// thrown inside this file only, and caught at its edge (SqliteStore::open, flush).
class StoreError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

void detail::SqliteCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void detail::SqliteFinalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

namespace {
namespace fs = std::filesystem;

// A commit's buffers are freed when it ends; from the pool, the next commit reuses them.
void* sqliteAllocate(int size) { return size > 0 ? BlockPool::shared().allocate(size_t(size)) : nullptr; }
void sqliteRelease(void* block) { BlockPool::shared().release(block); }
void* sqliteResize(void* block, int size) { return BlockPool::shared().resize(block, size_t(size)); }
int sqliteSize(void* block) { return block ? int(BlockPool::shared().usableSize(block)) : 0; }
int sqliteRoundUp(int size) { return int(BlockPool::roundUp(size_t(size))); }
int sqliteStart(void*) { return SQLITE_OK; }
void sqliteStop(void*) {}
std::atomic<bool> gSqlitePooled{false};

constexpr int kMaxAsideNames = 1000;

// Compared with the text sqlite keeps in its schema table: a file whose schema differs is not ours.
constexpr const char* kCreateTable =
    "CREATE TABLE entries ("
    "key TEXT PRIMARY KEY NOT NULL, "
    "type TEXT NOT NULL CHECK (type IN ('int', 'string')), "
    "value NOT NULL CHECK ((type = 'int' AND typeof(value) = 'integer' "
    "AND value BETWEEN -2147483648 AND 2147483647) OR (type = 'string' AND typeof(value) = 'text'))"
    ") WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT INTO entries (key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr std::string_view kTypeInt = "int";
constexpr std::string_view kTypeString = "string";
// Files of the database that must never be separated from it.
constexpr std::array<const char*, 3> kCompanionSuffixes = {"-wal", "-shm", "-journal"};
constexpr int kBusyTimeoutMs = 2000;

// The file holds something, but not a store we can read: it is set aside, not reused.
class NotAStore : public StoreError {
  using StoreError::StoreError;
};

[[noreturn]] void fail(sqlite3* db, int code, std::string_view action) {
  const std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  const std::string message = action.empty() ? reason : std::string(action) + ": " + reason;
  const int primary = code & 0xff;
  if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) throw NotAStore(message);
  throw StoreError(message);
}

SqliteStatement prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  const int code = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  SqliteStatement statement(raw);
  if (code != SQLITE_OK) fail(db, code, sql);
  return statement;
}

// True while a row is available.
bool step(sqlite3* db, sqlite3_stmt* statement) {
  const int code = sqlite3_step(statement);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  fail(db, code, sqlite3_sql(statement));
}

void run(sqlite3* db, const char* sql) {
  const SqliteStatement statement = prepare(db, sql);
  while (step(db, statement.get())) {
  }
}

std::string columnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string(text, size_t(sqlite3_column_bytes(statement, column))) : std::string();
}

// First column of the first row.
std::string queryText(sqlite3* db, const char* sql) {
  const SqliteStatement statement = prepare(db, sql);
  return step(db, statement.get()) ? columnText(statement.get(), 0) : std::string();
}

// The statement is reset before the text goes away, so sqlite need not copy it.
void bindText(sqlite3_stmt* statement, int index, std::string_view text) {
  assert(text.size() <= size_t(INT_MAX) && "store text too long");
  // An empty view may have no data pointer, which sqlite would bind as NULL.
  sqlite3_bind_text(statement, index, text.empty() ? "" : text.data(), int(text.size()), SQLITE_STATIC);
}

// The whole check, not quick_check: that one passes a table whose rows are out of key order, where
// a write can miss its key, add a second row and be lost at the next start. The table is small.
void checkIntegrity(sqlite3* db) {
  const std::string verdict = queryText(db, "PRAGMA integrity_check");
  if (verdict != "ok") throw NotAStore("integrity_check: " + verdict);
}

// True for a file with no schema yet; throws NotAStore for any schema but ours.
bool isFresh(sqlite3* db) {
  const SqliteStatement statement = prepare(db,
                                            "SELECT count(*), total(type = 'table' AND name = 'entries' AND sql = ?1), "
                                            "group_concat(type || ' ' || name, ', ') FROM sqlite_master");
  bindText(statement.get(), 1, kCreateTable);
  step(db, statement.get());
  const int objects = sqlite3_column_int(statement.get(), 0);
  if (objects == 0) return true;
  if (objects == 1 && sqlite3_column_int(statement.get(), 1) == 1) return false;
  throw NotAStore("holds " + columnText(statement.get(), 2) + " instead of our table");
}

StoreValue readValue(sqlite3_stmt* row) {
  const int storage = sqlite3_column_type(row, 2);
  const std::string type = columnText(row, 1);
  if (type == kTypeString && storage == SQLITE_TEXT) return columnText(row, 2);
  if (type == kTypeInt && storage == SQLITE_INTEGER) {
    const sqlite3_int64 number = sqlite3_column_int64(row, 2);
    if (number >= INT32_MIN && number <= INT32_MAX) return int32_t(number);
  }
  throw NotAStore("a row's value does not match its type");
}

MemoryStore loadEntries(sqlite3* db) {
  MemoryStore contents;
  const SqliteStatement statement = prepare(db, "SELECT key, type, value FROM entries");
  while (step(db, statement.get())) contents.set(columnText(statement.get(), 0), readValue(statement.get()));
  return contents;
}

struct Connection {
  SqliteHandle db;
  MemoryStore contents;
  std::string notice;  // for the player: what was set aside, and where it is kept
};

fs::path withSuffix(const fs::path& file, std::string_view suffix);
bool taken(const fs::path& path);
std::string localTimestamp();
void moveFile(const fs::path& from, const fs::path& to);

// What the player reads when saved progress was set aside.
std::string setAsideNotice(const fs::path& kept) {
  return "Saved progress could not be read. It is kept in " + kept.string() + "; a new game has started.";
}

#ifndef __EMSCRIPTEN__
uint32_t bigEndian32(const unsigned char* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// The log's running checksum: pairs of 32-bit words in the order its magic number names.
void walChecksum(const unsigned char* data, size_t size, bool bigEndianWords, uint32_t sums[2]) {
  for (size_t i = 0; i + 8 <= size; i += 8) {
    uint32_t x0 = bigEndian32(data + i), x1 = bigEndian32(data + i + 4);
    if (!bigEndianWords) {
      x0 = __builtin_bswap32(x0);
      x1 = __builtin_bswap32(x1);
    }
    sums[0] += x0 + sums[1];
    sums[1] += x1 + sums[0];
  }
}

// Why the -wal beside a store file cannot be trusted, or "" when it can. SQLite drops a log whose
// header is damaged without a word, and stops at the first damaged frame: a commit that still
// follows a damaged frame was lost to damage, not to a torn last write.
std::string walDamage(const std::string& wal) {
  constexpr size_t kHeader = 32, kFrameHeader = 24;
  if (wal.size() < kHeader) return "";
  const auto* bytes = reinterpret_cast<const unsigned char*>(wal.data());
  const uint32_t magic = bigEndian32(bytes);
  if (magic != 0x377f0682 && magic != 0x377f0683) return "its header is damaged";
  const bool bigEndianWords = magic == 0x377f0683;
  uint32_t sums[2] = {0, 0};
  walChecksum(bytes, 24, bigEndianWords, sums);
  if (sums[0] != bigEndian32(bytes + 24) || sums[1] != bigEndian32(bytes + 28)) return "its header is damaged";
  const uint32_t pageSize = bigEndian32(bytes + 8);
  if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return "its header is damaged";
  const uint32_t salt1 = bigEndian32(bytes + 16), salt2 = bigEndian32(bytes + 20);
  const size_t frameSize = kFrameHeader + pageSize;
  bool broken = false;
  for (size_t at = kHeader; at + frameSize <= wal.size(); at += frameSize) {
    const unsigned char* frame = bytes + at;
    if (bigEndian32(frame + 8) != salt1 || bigEndian32(frame + 12) != salt2) break;  // an older round
    const bool commit = bigEndian32(frame + 4) != 0;
    if (broken) {
      if (commit) return "a frame before its last commit is damaged";
      continue;
    }
    walChecksum(frame, 8, bigEndianWords, sums);
    walChecksum(frame + kFrameHeader, pageSize, bigEndianWords, sums);
    if (sums[0] != bigEndian32(frame + 16) || sums[1] != bigEndian32(frame + 20)) broken = true;
  }
  return "";
}

std::string readWhole(const fs::path& file) {
  std::string bytes;
  if (FILE* in = std::fopen(file.c_str(), "rb")) {
    char chunk[16384];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) bytes.append(chunk, got);
    std::fclose(in);
  }
  return bytes;
}

// Before SQLite reads the log: a damaged one is moved aside (SQLite would drop it silently) and a
// missing one is said. Either costs what was saved since the last checkpoint, at most the level in
// play, since every level end checkpoints. Returns the player's notice, or "".
std::string checkWal(const fs::path& file) {
  const fs::path wal = withSuffix(file, "-wal");
  std::error_code error;
  if (!taken(wal)) {
    // The header's read and write versions are 2 in a file that uses a WAL: it had a log. Another
    // program that closes the file cleanly removes the log with its index; a log gone alone was
    // removed from under the store.
    if (!taken(withSuffix(file, "-shm"))) return "";
    unsigned char header[20] = {};
    if (FILE* in = std::fopen(file.c_str(), "rb")) {
      const size_t got = std::fread(header, 1, sizeof header, in);
      std::fclose(in);
      if (got == sizeof header && header[18] == 2 && header[19] == 2) {
        Log::error("store: " + wal.string() + " was missing; progress saved after the last finished level may be lost");
      }
    }
    return "";
  }
  const std::string why = walDamage(readWhole(wal));
  if (why.empty()) return "";
  fs::path kept = withSuffix(wal, ".damaged-" + localTimestamp());
  for (int counter = 1; taken(kept) && counter < kMaxAsideNames; ++counter)
    kept = withSuffix(wal, ".damaged-" + localTimestamp() + "-" + std::to_string(counter));
  moveFile(wal, kept);
  fs::remove(withSuffix(file, "-shm"), error);  // its index describes the log that went
  Log::error("store: " + wal.string() + " is damaged (" + why + "); moved it to " + kept.string() +
             ": progress saved after the last finished level may be lost");
  return "The progress of the level in play may be lost: its save log was damaged. The log is kept in " +
         kept.string() + ".";
}
#endif

Connection connect(const fs::path& file) {
  sqlite3* raw = nullptr;
  const int code =
      sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  SqliteHandle db(raw);
  if (code != SQLITE_OK) fail(db.get(), code, "");
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  // While probing, closing must not checkpoint: a file that is set aside keeps its bytes.
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  checkIntegrity(db.get());
  const bool fresh = isFresh(db.get());
  MemoryStore contents = fresh ? MemoryStore() : loadEntries(db.get());
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

#ifdef __EMSCRIPTEN__
  // The browser has no shared memory for a WAL, and IndexedDB copies files one by one: with a
  // rollback journal the store file alone is whole between transactions, when copies happen.
  if (queryText(db.get(), "PRAGMA journal_mode = DELETE") != "delete")
    throw StoreError("cannot use a rollback journal");
  run(db.get(), "PRAGMA synchronous = FULL");
#else
  if (queryText(db.get(), "PRAGMA journal_mode = WAL") != "wal") throw StoreError("cannot use a WAL journal");
  run(db.get(), "PRAGMA synchronous = FULL");
  // A commit that overwrites blocks of the -wal syncs about twice as fast as one that extends it,
  // so the -wal is kept between launches and restarted often.
  int persistWal = 1;
  sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persistWal);
  run(db.get(), "PRAGMA wal_autocheckpoint = 100");
#endif
  if (fresh) run(db.get(), kCreateTable);
  return {std::move(db), std::move(contents), {}};
}

fs::path withSuffix(const fs::path& file, std::string_view suffix) {
  return fs::path(file.string() + std::string(suffix));
}

bool taken(const fs::path& path) {
  std::error_code unknown;
  return fs::symlink_status(path, unknown).type() != fs::file_type::not_found;
}

bool nameFree(const fs::path& target) {
  if (taken(target)) return false;
  for (const char* suffix : kCompanionSuffixes) {
    if (taken(withSuffix(target, suffix))) return false;
  }
  return true;
}

std::string localTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

fs::path asideName(const fs::path& file) {
  const std::string stem = file.string() + ".corrupt-" + localTimestamp();
  for (int counter = 0; counter < kMaxAsideNames; ++counter) {
    fs::path candidate(counter == 0 ? stem : stem + "-" + std::to_string(counter));
    if (nameFree(candidate)) return candidate;
  }
  throw StoreError("found no free name to move it aside");
}

// A hard link refuses an existing target, so nothing already there is ever replaced.
void moveFile(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::create_hard_link(from, to, error);
  if (!error) fs::remove(from, error);
  if (error) throw StoreError("could not move " + from.string() + " to " + to.string() + ": " + error.message());
}

// Companions go first: a -wal left beside a fresh file would be replayed into it.
fs::path setAside(const fs::path& file) {
  const fs::path target = asideName(file);
  for (const char* suffix : kCompanionSuffixes) {
    const fs::path companion = withSuffix(file, suffix);
    if (taken(companion)) moveFile(companion, withSuffix(target, suffix));
  }
  moveFile(file, target);
  return target;
}

Connection connectOrSetAside(const fs::path& file) {
  try {
    return connect(file);
  } catch (const NotAStore&) {
    // A read that failed once (a transient I/O error) makes a sound file look damaged: it is set
    // aside only when a second reading agrees.
  }
  try {
    return connect(file);
  } catch (const NotAStore& unreadable) {
    fs::path aside;
    try {
      aside = setAside(file);
    } catch (const StoreError& stuck) {
      throw StoreError(std::string("not a readable store (") + unreadable.what() + ") and " + stuck.what());
    }
    Log::error("store: " + file.string() + " is not a readable store (" + unreadable.what() + "); moved it to " +
               aside.string() + " and started an empty store");
    Connection connection = connect(file);
    connection.notice = setAsideNotice(aside);
    return connection;
  }
}

// What the file holds, read without writing a byte, for a store that cannot be opened for
// writing: empty when there is no file; nothing when it cannot be read either.
std::optional<MemoryStore> readWithoutWriting(const fs::path& file) {
  if (!taken(file)) return MemoryStore();
  sqlite3* raw = nullptr;
  const int code = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  SqliteHandle db(raw);
  if (code != SQLITE_OK) return std::nullopt;
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  try {
    checkIntegrity(db.get());
    if (isFresh(db.get())) return MemoryStore();
    return loadEntries(db.get());
  } catch (const StoreError&) {
    return std::nullopt;
  }
}

fs::path storeFileIn(const fs::path& dataDir) {
  std::error_code error;
  // Absolute, so sqlite never reads the file name as a "file:" URI.
  const fs::path folder = fs::absolute(dataDir, error);
  if (error) throw StoreError("cannot use data folder " + dataDir.string() + ": " + error.message());
  return folder / SqliteStore::kFileName;
}

Connection connectIn(const fs::path& file) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) throw StoreError("cannot create data folder " + file.parent_path().string() + ": " + error.message());
  try {
    Connection connection = connectOrSetAside(file);
    // A store that opens but cannot take a write is found now, not at the player's first coin.
    // The probe rewrites a value already there, so it need not wait for the disk.
    if (sqlite3_db_readonly(connection.db.get(), "main") == 1) throw StoreError("the file is read-only");
    run(connection.db.get(), "PRAGMA synchronous = OFF");
    run(connection.db.get(), "BEGIN IMMEDIATE");
    run(connection.db.get(), "PRAGMA user_version = 1");
    run(connection.db.get(), "COMMIT");
    run(connection.db.get(), "PRAGMA synchronous = FULL");
    return connection;
  } catch (const StoreError& failure) {
    throw StoreError("cannot use " + file.string() + ": " + failure.what());
  }
}

SqliteStore::FileId fileId(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return {uint64_t(info.st_dev), uint64_t(info.st_ino)};
}

void step(sqlite3* db, const SqliteStatement& statement) {
  const int code = sqlite3_step(statement.get());
  sqlite3_reset(statement.get());
  sqlite3_clear_bindings(statement.get());
  if (code != SQLITE_DONE && code != SQLITE_ROW) fail(db, code, "");
}

}  // namespace

bool SqliteStore::useBlockPool() {
  if constexpr (kPoolLibraryAllocations) {
    static const sqlite3_mem_methods methods{sqliteAllocate, sqliteRelease, sqliteResize, sqliteSize,
                                             sqliteRoundUp,  sqliteStart,   sqliteStop,   nullptr};
    // SQLite refuses (SQLITE_MISUSE) once it has initialised, that is once it has allocated.
    if (!gSqlitePooled.load()) gSqlitePooled = sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
  }
  return gSqlitePooled.load();
}

bool SqliteStore::usesBlockPool() { return gSqlitePooled.load(); }

Result<std::unique_ptr<SqliteStore>> SqliteStore::open(const fs::path& dataDir) {
  // The helpers below throw StoreError; it stops here.
  try {
    return openOrThrow(dataDir);
  } catch (const StoreError& failure) {
    return Error{failure.what()};
  }
}

std::unique_ptr<SqliteStore> SqliteStore::openOrThrow(const fs::path& dataDir) {
  const fs::path file = storeFileIn(dataDir);
  std::string walNotice;
#ifndef __EMSCRIPTEN__
  // Only at start: a log removed while the store is open is the store's own business.
  if (taken(file)) walNotice = checkWal(file);
#endif
  Connection connection = connectIn(file);
  std::unique_ptr<SqliteStore> store(new SqliteStore(file));
  store->cache_ = std::move(connection.contents);
  store->readProblem_ = connection.notice.empty() ? walNotice : connection.notice;
  store->attach(std::move(connection.db));
  return store;
}

std::unique_ptr<SqliteStore> SqliteStore::openOrDetach(const fs::path& dataDir, std::string& reason) {
  auto opened = open(dataDir);
  if (opened) return std::move(opened).value();
  reason = opened.error();
  std::error_code ignored;
  std::unique_ptr<SqliteStore> store(new SqliteStore(fs::absolute(dataDir, ignored) / kFileName));
  store->problem_ = reason;
  // Playing on from zero would write zero over the real progress at the first save that works.
  if (auto contents = readWithoutWriting(store->file_)) {
    store->cache_ = std::move(*contents);
  } else {
    store->unread_ = true;
  }
  return store;
}

SqliteStore::SqliteStore(fs::path file) : file_(std::move(file)), walFile_(withSuffix(file_, "-wal")) {}

// A clean exit saves what an open batch or a failing disk still holds.
SqliteStore::~SqliteStore() {
  batchDepth_ = 0;
  flush();
  checkpoint();
  statements_ = {};
}

// Passive is enough: this connection is the file's only one, so nothing holds frames back.
void SqliteStore::checkpoint() {
#ifndef __EMSCRIPTEN__
  if (!db_ || batchDepth_ > 0 || !pending_.empty() || rewriteAll_) return;
  crashPoint("store.checkpoint");
  const int code = sqlite3_wal_checkpoint_v2(db_.get(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (code != SQLITE_OK) Log::info(std::string("store: checkpoint failed: ") + sqlite3_errmsg(db_.get()));
#endif
}

void SqliteStore::attach(SqliteHandle db) {
  statements_ = {};
  db_ = std::move(db);
  sqlite3* raw = db_.get();
  statements_.begin = prepare(raw, "BEGIN IMMEDIATE");
  statements_.commit = prepare(raw, "COMMIT");
  statements_.rollback = prepare(raw, "ROLLBACK");
  statements_.upsert = prepare(raw, kUpsert);
  statements_.remove = prepare(raw, "DELETE FROM entries WHERE key = ?1");
  statements_.removeAll = prepare(raw, "DELETE FROM entries");
  rememberFiles();
}

void SqliteStore::set(std::string_view key, const StoreValue& value) {
  crashPoint("store.write");
  cache_.set(key, value);
  markPending(key);
  flush();
}

void SqliteStore::deleteKey(std::string_view key) {
  crashPoint("store.write");
  cache_.deleteKey(key);
  markPending(key);
  flush();
}

void SqliteStore::markPending(std::string_view key) {
  if (pending_.find(key) == pending_.end()) pending_.emplace(key);
}

void SqliteStore::deleteAll() {
  crashPoint("store.write");
  cache_.deleteAll();
  pending_.clear();
  rewriteAll_ = true;
  flush();
}

void SqliteStore::endBatch() {
  assert(batchDepth_ > 0 && "endBatch without beginBatch");
  if (batchDepth_ > 0 && --batchDepth_ == 0) flush();
}

// On a failure the in-memory copy keeps what the player did and the changes stay pending.
void SqliteStore::flush() {
  if (batchDepth_ > 0 || (pending_.empty() && !rewriteAll_)) return;
  try {
    reconnectIfNeeded();
    writePending();
  } catch (const StoreError& failure) {
    if (db_ && !sqlite3_get_autocommit(db_.get())) {
      sqlite3_step(statements_.rollback.get());
      sqlite3_reset(statements_.rollback.get());
    }
    if (problem_.empty()) {
      problem_ = failure.what();
      Log::error("store: progress cannot be saved (" + problem_ + "); the game goes on and keeps trying to save");
      if (onSaveFailed) onSaveFailed(problem_);
    }
    return;
  }
  pending_.clear();
  rewriteAll_ = false;
  ++saves_;
  rememberFiles();
#ifdef __EMSCRIPTEN__
  persistToIndexedDb(file_.c_str());
#endif
  if (!problem_.empty()) {
    problem_.clear();
    Log::info("store: progress is saved again");
  }
}

void SqliteStore::reconnectIfNeeded() {
  if (db_ && !filesReplaced()) return;
  if (db_) {
    // The old files are gone from their names; nothing of ours may be checkpointed into them.
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    statements_ = {};
    db_.reset();
    rewriteAll_ = true;
    Log::info("store: " + file_.string() +
              " was removed or replaced while in use; reopened it to save the current progress again");
  }
  Connection connection = connectIn(file_);
  if (unread_) {
    // The file could not be read at start: what it holds now is set aside, not overwritten.
    if (!connection.contents.keys().empty()) {
      connection = {};
      const fs::path aside = setAside(file_);
      Log::error("store: " + file_.string() + " could not be read at start; moved it to " + aside.string() +
                 " before saving this game's progress");
      readProblem_ = setAsideNotice(aside);
      if (onReadProblem) onReadProblem(readProblem_);
      connection = connectIn(file_);
    }
    unread_ = false;
    rewriteAll_ = true;
  }
  attach(std::move(connection.db));
}

void SqliteStore::writePending() {
  sqlite3* db = db_.get();
  step(db, statements_.begin);
  if (rewriteAll_) step(db, statements_.removeAll);
  auto write = [&](const std::string& key) {
    const auto value = cache_.find(key);
    if (!value) {
      bindText(statements_.remove.get(), 1, key);
      step(db, statements_.remove);
      return;
    }
    sqlite3_stmt* upsert = statements_.upsert.get();
    bindText(upsert, 1, key);
    if (const auto* number = std::get_if<int32_t>(&*value)) {
      bindText(upsert, 2, kTypeInt);
      sqlite3_bind_int(upsert, 3, *number);
    } else {
      bindText(upsert, 2, kTypeString);
      bindText(upsert, 3, std::get<std::string>(*value));
    }
    step(db, statements_.upsert);
  };
  if (rewriteAll_) {
    for (const auto& key : cache_.keys()) write(key);
  } else {
    for (const auto& key : pending_) write(key);
  }
  crashPoint("store.commit");
  step(db, statements_.commit);
}

void SqliteStore::rememberFiles() {
  dbId_ = fileId(file_);
  walId_ = fileId(walFile_);
}

// Two stats per commit: cheap beside the commit's own fsync.
bool SqliteStore::filesReplaced() const {
  if (fileId(file_) != dbId_) return true;
  return walId_.inode != 0 && fileId(walFile_) != walId_;
}

std::string SqliteStore::backupTo(const fs::path& file) {
  if (!db_) return "the store has no file: " + problem_;
  sqlite3* raw = nullptr;
  const int code = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  SqliteHandle target(raw);
  if (code != SQLITE_OK) return target ? sqlite3_errmsg(target.get()) : sqlite3_errstr(code);
  sqlite3_backup* backup = sqlite3_backup_init(target.get(), "main", db_.get(), "main");
  if (!backup) return sqlite3_errmsg(target.get());
  const int stepped = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  if (stepped != SQLITE_DONE) return sqlite3_errstr(stepped);
  return "";
}

}  // namespace platform
