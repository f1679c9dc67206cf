/*
 * Tests that saved progress survives restarts, crashes, full disks and damaged files, run against
 * real SQLite files in temporary folders. The model tests run the same checks on the memory store
 * and the SQLite store, and reopen the latter to see what the next launch reads. The later tests
 * spoil or block the files between opens, then compare values, set-aside files and the lines in
 * the shared log, which is why they clear the log before counting. Crashes are played in a forked
 * child that leaves through _exit, and disk failures come from a file size limit or from a wrapper
 * around SQLite's file layer. A store has to be closed or reset before its file is reopened as the
 * next launch would find it.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/store/FolderLock.h"
#include "platform/store/MemoryStore.h"
#include "platform/store/SqliteStore.h"

namespace platform {
namespace {
namespace fs = std::filesystem;

// Owns a fresh folder for one test and deletes it with all its contents at the end. Declare it
// before the stores opened in it: locals are destroyed in reverse order, so the stores then close
// before their folder goes.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "crowdrun-store-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs the writable buffer of a
    // named string.
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A file that cannot be opened reads as an empty string, so callers that must tell missing from
// empty check fs::exists themselves.
std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed before
// the function returns and a store may open the file at once.
void writeBytes(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Collects the error lines logged since the last Log::clear(). The log is shared by the whole
// process, so a count means something only after a clear in the same test.
std::vector<std::string> errorLines() {
  std::vector<std::string> out;
  for (const auto& line : Log::lines()) {
    if (line.level == LogLevel::Error) out.push_back(line.text);
  }
  return out;
}

// Runs each statement on a plain connection, as another program writing the file would.
void runSql(const fs::path& file, const std::vector<std::string>& statements) {
  sqlite3* db = nullptr;
  // A failed ASSERT returns from this helper only; the calling test goes on, with the failure
  // recorded.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  for (const auto& sql : statements) {
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
  }
  sqlite3_close(db);
}

fs::path storeFile(const fs::path& dir) { return dir / SqliteStore::kFileName; }

// ---- The model, for both stores; the persistent one is also read back after a restart. ----

struct StoreKind {
  const char* name;
  // Decides which store SetUp creates and whether the expectations run a second time on a reopened
  // store.
  bool persistent;
};

// Gives each model test an empty store of the kind under test. Tests write through store_ and pass
// their checks to expectNowAndAfterRestart, which may replace store_ with a reopened one, so a
// reference to the old store must not be kept across that call.
class StoreModel : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    if (GetParam().persistent) {
      store_ = SqliteStore::open(dir_.path()).value();
    } else {
      store_ = std::make_unique<MemoryStore>();
    }
  }

  // Checks what this launch sees, then what the next launch sees.
  void expectNowAndAfterRestart(const std::function<void(const Store&)>& expectations) {
    expectations(*store_);
    if (!GetParam().persistent) return;
    // Closes the old store before the new one opens. Without this line the assignment below would
    // open the second store while the first still held the file.
    store_.reset();
    store_ = SqliteStore::open(dir_.path()).value();
    // Marks failures of the second pass, which otherwise would look the same as those of the
    // first.
    SCOPED_TRACE("after restart");
    expectations(*store_);
  }

  // Declared before store_ so that it is destroyed after it: the store closes its file while the
  // folder still exists.
  TempDir dir_;
  std::unique_ptr<Store> store_;
};

// Without a named default, an absent int reads as 0 and an absent text as empty. The last two
// checks run after the reads, so they also show that reading a key does not create it.
TEST_P(StoreModel, AbsentKeysReadAsTheDefaultTheReaderNames) {
  expectNowAndAfterRestart([](const Store& store) {
    EXPECT_EQ(store.getInt("COINS"), 0);
    EXPECT_EQ(store.getInt("UnlockedPlayer0", 1), 1);
    EXPECT_EQ(store.getString("DateCheckAds_Win"), "");
    EXPECT_EQ(store.getString("DateCheckAds_Win", "never"), "never");
    EXPECT_FALSE(store.hasKey("COINS"));
    EXPECT_TRUE(store.keys().empty());
  });
}

// Byte order puts capitals first: 'L' is 0x4C and 'l' is 0x6C, so LEVEL comes before level. The
// third spelling, Level, was not written and must give its default.
TEST_P(StoreModel, KeysAreCaseSensitiveAndListedInByteOrder) {
  store_->setInt("level", -1);
  store_->setInt("LEVEL", 3);
  expectNowAndAfterRestart([](const Store& store) {
    EXPECT_EQ(store.getInt("LEVEL"), 3);
    EXPECT_EQ(store.getInt("level"), -1);
    EXPECT_EQ(store.getInt("Level", 7), 7);
    EXPECT_EQ(store.keys(), (std::vector<std::string>{"LEVEL", "level"}));
  });
}

// A key has one value of one type. Reading it as the other type gives the default instead of a
// conversion, while hasKey still reports the key; writing the other type replaces the old value
// and does not add a second entry.
TEST_P(StoreModel, AKeyReadWithTheOtherTypeGivesTheDefaultAndAWriteReplacesTheType) {
  store_->setInt("SOUNDS", 1);
  EXPECT_EQ(store_->getString("SOUNDS", "none"), "none");
  EXPECT_TRUE(store_->hasKey("SOUNDS"));

  store_->setString("SOUNDS", "off");
  expectNowAndAfterRestart([](const Store& store) {
    EXPECT_EQ(store.getInt("SOUNDS", -9), -9);
    EXPECT_EQ(store.getString("SOUNDS"), "off");
    EXPECT_EQ(store.find("SOUNDS"), StoreValue(std::string("off")));
    EXPECT_EQ(store.keys(), std::vector<std::string>{"SOUNDS"});
  });
}

// Both ends of the 32-bit range, plus the values around zero where a sign could be lost.
const std::vector<int32_t> kInts = {INT32_MIN, INT32_MIN + 1, -1, 0, 1, 200, INT32_MAX};
// Texts that would break careless quoting, parameter binding, encoding or length handling. The one
// with a NUL inside is built with its length, 3 + 1 + 6 = 10, because a plain literal would end at
// the NUL. The same texts also serve as keys, the empty one included, so they must differ from
// each other and from the "int" and "text" names used beside them.
const std::vector<std::string> kTexts = {
    "",
    "2024-03-05 07:09:02 PM",
    "Уровень 1 — ☃ 🎉 日本語",
    "it's \"quoted\" `twice`",
    "'); DROP TABLE entries; --",
    "?1 :name @x $y %s %d \\",
    "line\nbreak\ttab\r",
    std::string("nul\0inside", 10),
    std::string(100000, 'x'),
};

TEST_P(StoreModel, ValuesAndKeysAreKeptVerbatim) {
  for (size_t i = 0; i < kInts.size(); ++i) store_->setInt("int" + std::to_string(i), kInts[i]);
  for (size_t i = 0; i < kTexts.size(); ++i) {
    store_->setString("text" + std::to_string(i), kTexts[i]);
    // Uses the text as a key too, with its index as the value, so that two keys mixed up would
    // show as a wrong number.
    store_->setInt(kTexts[i], int32_t(i));
  }
  expectNowAndAfterRestart([](const Store& store) {
    for (size_t i = 0; i < kInts.size(); ++i) EXPECT_EQ(store.getInt("int" + std::to_string(i)), kInts[i]) << i;
    for (size_t i = 0; i < kTexts.size(); ++i) {
      // The default "absent" tells a stored empty text from a missing key; with the usual empty
      // default both would look alike.
      EXPECT_EQ(store.getString("text" + std::to_string(i), "absent"), kTexts[i]) << i;
      EXPECT_EQ(store.getInt(kTexts[i], -1), int32_t(i)) << i;
    }
    // Seven ints, nine texts as values and nine as keys make 7 + 2 * 9 = 25 keys. A smaller count
    // means that two keys fell together.
    EXPECT_EQ(store.keys().size(), kInts.size() + 2 * kTexts.size());
  });
}

// Deleting a key that was never written must do nothing. The second half checks that deleteAll
// also reaches the file: a store that cleared only its memory would bring COINS back after the
// restart.
TEST_P(StoreModel, OverwriteAndDeleteChangeOnlyTheirKeys) {
  store_->setInt("COINS", 100);
  store_->setInt("COINS", 250);
  store_->setInt("LEVEL", 4);
  store_->setString("DateCheckAds_Win", "x");
  store_->deleteKey("DateCheckAds_Win");
  store_->deleteKey("never written");
  expectNowAndAfterRestart([](const Store& store) {
    EXPECT_EQ(store.getInt("COINS"), 250);
    EXPECT_EQ(store.getString("DateCheckAds_Win", "gone"), "gone");
    EXPECT_EQ(store.keys(), (std::vector<std::string>{"COINS", "LEVEL"}));
  });

  store_->deleteAll();
  store_->setInt("GDPR", 1);
  expectNowAndAfterRestart([](const Store& store) {
    EXPECT_EQ(store.getInt("COINS", -1), -1);
    EXPECT_EQ(store.keys(), std::vector<std::string>{"GDPR"});
  });
}

// Many keys, keys deleted and written again with the other type, long texts, and writes of the
// store's own text.
TEST_P(StoreModel, KeysDeletedAndWrittenAgainKeepOnlyTheirLatestValues) {
  const auto key = [](int i) { return "key" + std::to_string(i); };
  // Text i is i letters long, so text(0) is empty and text(199) is 199 times 'r', since 199 % 26
  // is 17. Length and letter together show a value that landed under the wrong key.
  const auto text = [](int i) { return std::string(size_t(i), char('a' + i % 26)); };
  for (int i = 0; i < 200; ++i) store_->setString(key(i), text(i));
  for (int i = 0; i < 200; i += 2) store_->deleteKey(key(i));
  // Of the 100 even keys just deleted, the 50 that are multiples of 4 return as ints. That leaves
  // three groups to check: ints, absent keys, and odd keys with their first text.
  for (int i = 0; i < 200; i += 4) store_->setInt(key(i), i);
  store_->setString("copy", store_->getString(key(199)));
  // Writes back a shortened form of the key's own value: 197 letters become 194.
  store_->setString(key(197), store_->getString(key(197)).substr(3));
  expectNowAndAfterRestart([&](const Store& store) {
    for (int i = 0; i < 200; ++i) {
      SCOPED_TRACE(i);
      if (i % 4 == 0) {
        EXPECT_EQ(store.find(key(i)), StoreValue(i));
      } else if (i % 2 == 0) {
        EXPECT_FALSE(store.hasKey(key(i)));
      } else {
        EXPECT_EQ(store.getString(key(i)), i == 197 ? text(i).substr(3) : text(i));
      }
    }
    EXPECT_EQ(store.getString("copy"), text(199));
    // 200 keys less 100 deleted, plus 50 written again as ints, plus "copy" gives 151.
    EXPECT_EQ(store.keys().size(), 151u);
  });

  // Uses key names that held other values and types before, so anything left over from the first
  // half would show here.
  store_->deleteAll();
  for (int i = 0; i < 100; ++i) store_->setInt(key(i), -i);
  expectNowAndAfterRestart([&](const Store& store) {
    EXPECT_EQ(store.keys().size(), 100u);
    EXPECT_EQ(store.getInt(key(99)), -99);
    EXPECT_EQ(store.getString(key(1), "int"), "int");
  });
}

// The name becomes the end of the test's name, so it must be unique in the list and hold only
// letters, digits or underscores. The same goes for the other case lists.
INSTANTIATE_TEST_SUITE_P(Stores, StoreModel, ::testing::Values(StoreKind{"Memory", false}, StoreKind{"Sqlite", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The file ----

TEST(SqliteStoreFile, EveryWriteIsCommittedAtOnceAsOneTypedRowPerKey) {
  TempDir dir;
  // The store stays open during the check below, so the rows are seen because each write was
  // committed, not because closing saved them.
  const auto store = SqliteStore::open(dir.path()).value();
  store->setInt("COINS", 42);
  store->setString("DateCheckAds_Win", "2024-03-05 07:09:02 PM");
  store->setInt("COINS", 43);

  // A second connection sees only what is committed.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(storeFile(dir.path()).c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* rows = nullptr;
  // typeof(value) shows how SQLite holds the value, which the type column alone does not prove: an
  // int saved as the text "43" would read the same but give "text" here.
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "SELECT key, type, typeof(value), value FROM entries ORDER BY key", -1, &rows, nullptr),
      SQLITE_OK);
  std::vector<std::string> seen;
  while (sqlite3_step(rows) == SQLITE_ROW) {
    std::string row;
    for (int column = 0; column < 4; ++column) {
      // Joins the four columns with bars, as in "COINS|int|integer|43", so that one comparison
      // covers the whole table.
      row += reinterpret_cast<const char*>(sqlite3_column_text(rows, column));
      row += column < 3 ? "|" : "";
    }
    seen.push_back(row);
  }
  sqlite3_finalize(rows);
  sqlite3_close(db);
  EXPECT_EQ(seen,
            (std::vector<std::string>{"COINS|int|integer|43", "DateCheckAds_Win|string|text|2024-03-05 07:09:02 PM"}));
}

// While the store is open, recent commits may be in the -wal file only, so the pair has to be
// copied together. The -shm is left out because SQLite rebuilds it from the -wal.
TEST(SqliteStoreFile, FilesCopiedWhileTheStoreIsOpenHoldEveryWrite) {
  TempDir dir;
  TempDir copy;
  const auto store = SqliteStore::open(dir.path()).value();
  store->setInt("COINS", 1234);
  store->setInt("LEVEL", 9);
  // Checked first so that the copy below really includes a log.
  ASSERT_TRUE(fs::exists(storeFile(dir.path()).string() + "-wal"));
  for (const char* suffix : {"", "-wal"}) {
    fs::copy_file(storeFile(dir.path()).string() + suffix, storeFile(copy.path()).string() + suffix);
  }

  const auto later = SqliteStore::open(copy.path()).value();
  EXPECT_EQ(later->getInt("COINS"), 1234);
  EXPECT_EQ(later->getInt("LEVEL"), 9);
}

// The bug report's copy: the .db alone misses what the -wal file still holds; the backup has it.
TEST(SqliteStoreFile, ABackupTakenWhileTheStoreIsOpenHoldsTheCommitsStillInTheWal) {
  TempDir dir;
  TempDir alone;
  TempDir backup;
  const auto store = SqliteStore::open(dir.path()).value();
  store->setInt("COINS", 1234);
  store->setString("DateCheckAds_Win", "2024-03-05 07:09:02 PM");
  store->setInt("COINS", 1300);
  // The test needs commits that are still in the log; with an empty -wal, the copy of the .db
  // alone could hold them too and the comparison would show nothing.
  ASSERT_GT(fs::file_size(storeFile(dir.path()).string() + "-wal"), 0u);
  fs::copy_file(storeFile(dir.path()), storeFile(alone.path()));
  // The store opened on the copy is a temporary that closes at the end of the statement.
  EXPECT_FALSE(SqliteStore::open(alone.path()).value()->hasKey("COINS"))
      << "the commits reached the .db: no WAL to test";

  // An empty string means success; otherwise backupTo returns the reason, as the last check shows
  // with a folder that does not exist.
  ASSERT_EQ(store->backupTo(storeFile(backup.path())), "");
  store->setInt("COINS", 1400);  // after the copy: not in it
  const auto copy = SqliteStore::open(backup.path()).value();
  EXPECT_EQ(copy->getInt("COINS"), 1300);
  EXPECT_EQ(copy->getString("DateCheckAds_Win"), "2024-03-05 07:09:02 PM");
  EXPECT_EQ(store->getInt("COINS"), 1400);
  EXPECT_NE(store->backupTo(dir.path() / "no-such-folder" / "copy.db"), "");
}

// A file of zero bytes is an empty database to SQLite, so it must be taken as a new store and not
// be set aside as unreadable.
TEST(SqliteStoreFile, AnEmptyFileBecomesAStoreWithoutComplaint) {
  TempDir dir;
  writeBytes(storeFile(dir.path()), "");
  Log::clear();
  // The returned store is a temporary: it is closed at the end of this statement, and the next
  // line reads from a second open.
  openStore(dir.path())->setInt("COINS", 5);
  EXPECT_EQ(openStore(dir.path())->getInt("COINS"), 5);
  EXPECT_TRUE(errorLines().empty());
}

// ---- Files that are not a readable store ----

struct UnreadableCase {
  const char* name;
  // Called with the store's path inside an existing folder. It may also create the -wal and -shm
  // beside it, which the test then expects to move along.
  std::function<void(const fs::path& file)> make;
};

// Writes 400 texts of 200 bytes, about 80,000 bytes, so that half the file still begins like a
// real database but has lost many of its pages. The inner block closes the store first, so the
// rows are in the main file when it is cut.
void makeTruncatedStore(const fs::path& file) {
  {
    const auto store = SqliteStore::open(file.parent_path()).value();
    for (int i = 0; i < 400; ++i) store->setString("key" + std::to_string(i), std::string(200, char('a' + i % 26)));
  }
  fs::resize_file(file, fs::file_size(file) / 2);
}

// A store written and closed by the store itself, for cases that then spoil it.
void makeStore(const fs::path& file) { SqliteStore::open(file.parent_path()).value()->setInt("LEVEL", 2); }

// The cases go from files that are no database, through valid databases with foreign tables, to
// our own table with rows that it should not hold. In each, the store must give up the whole file
// and not read the part that looks right.
const UnreadableCase kUnreadableCases[] = {
    {"Text", [](const fs::path& f) { writeBytes(f, "COINS=100\nLEVEL=3\n"); }},
    {"ZeroFilledPage", [](const fs::path& f) { writeBytes(f, std::string(4096, '\0')); }},
    {"SqliteHeaderThenJunk",
     [](const fs::path& f) { writeBytes(f, std::string("SQLite format 3\0", 16) + std::string(8176, '\xab')); }},
    {"TruncatedStore", makeTruncatedStore},
    {"ForeignTable",
     [](const fs::path& f) {
       // sqlite3_open creates the file, so this is a sound database that simply is not a store.
       runSql(f, {"CREATE TABLE kv(x)", "INSERT INTO kv VALUES (1)"});
     }},
    {"OurTableNameOtherColumns",
     [](const fs::path& f) { runSql(f, {"CREATE TABLE entries(key TEXT PRIMARY KEY, value)"}); }},
    {"OurTableBesideAnother",
     [](const fs::path& f) {
       // Our own table is intact here; the extra table alone must make the file count as foreign.
       makeStore(f);
       runSql(f, {"CREATE TABLE extra(y)"});
     }},
    {"ValueOfTheWrongType",
     [](const fs::path& f) {
       makeStore(f);
       runSql(f, {"PRAGMA ignore_check_constraints = ON", "INSERT INTO entries VALUES ('COINS', 'int', 'lots')"});
     }},
    {"IntOutOfRange",
     [](const fs::path& f) {
       makeStore(f);
       // 4294967296 is 2^32, one more than 32 bits can hold. Cut to 32 bits it would read as 0, so
       // a store that did not check the range would show no coins without a word.
       runSql(f, {"PRAGMA ignore_check_constraints = ON", "INSERT INTO entries VALUES ('COINS', 'int', 4294967296)"});
     }},
    // Found by fuzz_store: rows out of key order pass quick_check, and a later write was lost.
    {"KeysOutOfOrder",
     [](const fs::path& f) {
       fs::copy_file(fs::path(CROWDRUN_SOURCE_DIR) / "tests/fixtures/store/keys-out-of-order.db", f);
     }},
    {"GarbageWithCompanions",
     [](const fs::path& f) {
       writeBytes(f, "garbage");
       writeBytes(f.string() + "-wal", "stale wal");
       writeBytes(f.string() + "-shm", "stale shm");
     }},
};

class UnreadableFile : public ::testing::TestWithParam<UnreadableCase> {};

// Lists the stores that were moved aside in a folder. Their -wal and -shm companions carry the
// same prefix and are skipped, so one moved store counts once.
std::vector<fs::path> setAsideFiles(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("progress.db.corrupt-") && !name.ends_with("-wal") && !name.ends_with("-shm")) {
      out.push_back(entry.path());
    }
  }
  return out;
}

// Follows one spoilt file through its life: the bytes are recorded, openStore moves the file and
// its companions aside under one new name, logs one error, and returns an empty store that saves
// normally. The last open shows that the replacement is readable and is not reported again.
TEST_P(UnreadableFile, IsMovedAsideWhole_ReportedOnce_AndReplacedByAnEmptyStore) {
  TempDir dir;
  const fs::path file = storeFile(dir.path());
  GetParam().make(file);
  // The -shm is only an index that sqlite rebuilds from the -wal, so its bytes may change.
  std::vector<std::pair<std::string, std::string>> originals;  // suffix, bytes
  // Only the companions that the case left on disk are recorded, so the loop below asks for no
  // others.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    if (fs::exists(file.string() + suffix)) originals.emplace_back(suffix, readBytes(file.string() + suffix));
  }

  Log::clear();
  auto store = openStore(dir.path());
  // Must still be the store that writes to the file. A fallback in memory would pass the check for
  // no keys too.
  ASSERT_NE(dynamic_cast<SqliteStore*>(store.get()), nullptr);
  EXPECT_TRUE(store->keys().empty());

  const auto aside = setAsideFiles(dir.path());
  ASSERT_EQ(aside.size(), 1u);
  for (const auto& [suffix, bytes] : originals) {
    // The companions must keep their suffix after the new name, since SQLite finds a log by adding
    // -wal to the database's path.
    const fs::path moved = aside[0].string() + suffix;
    EXPECT_TRUE(suffix == "-shm" ? fs::exists(moved) : readBytes(moved) == bytes) << suffix;
  }
  const auto errors = errorLines();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(file.string() + " is not a readable store"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("moved it to " + aside[0].string()), std::string::npos) << errors[0];
  // What the player is shown: where the old progress is kept.
  EXPECT_NE(store->readProblem().find(aside[0].string()), std::string::npos) << store->readProblem();

  store->setInt("COINS", 77);
  // Closes the store so that the next line reads what reached the disk.
  store.reset();
  EXPECT_EQ(openStore(dir.path())->getInt("COINS"), 77);
  // Still one line after the second open: the new store raised no complaint of its own.
  EXPECT_EQ(errorLines().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableFile, ::testing::ValuesIn(kUnreadableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds the time stamp expected in a set-aside file's name, in local time: 7:09:02 in the morning
// of 5 March 2024 gives 20240305-070902.
std::string asideStamp(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Takes the names the store is about to choose and checks that it moves to another one. With
// progress.db.corrupt-20240305-070902 taken, the file must go to the same name with -1 added.
TEST(UnreadableFileNames, AnExistingFileOfTheSameNameIsNeverReplaced) {
  TempDir dir;
  const fs::path file = storeFile(dir.path());
  writeBytes(file, "garbage");
  // One for this second and the next ones, so the test holds across a second boundary.
  std::vector<fs::path> earlier;
  const auto now = std::chrono::system_clock::now();
  for (int second = 0; second < 3; ++second) {
    earlier.push_back(file.string() + ".corrupt-" + asideStamp(now + std::chrono::seconds(second)));
    writeBytes(earlier.back(), "earlier");
  }

  openStore(dir.path());

  for (const auto& path : earlier) EXPECT_EQ(readBytes(path), "earlier") << path;
  int moved = 0;
  // The list also holds the three files written earlier, which carry the same prefix, so the moved
  // file is told apart by its bytes.
  for (const auto& path : setAsideFiles(dir.path())) {
    if (readBytes(path) != "garbage") continue;
    ++moved;
    EXPECT_TRUE(path.string().ends_with("-1")) << path;
  }
  // Exactly one file holds the garbage: it was neither lost nor copied twice.
  EXPECT_EQ(moved, 1);
}

// ---- A folder that cannot hold the store: the run goes on in memory ----

struct UnusableFolderCase {
  const char* name;
  // Returns the data folder to open, given a fresh temporary folder.
  std::function<fs::path(const fs::path& root)> make;
  // Makes the folder usable again.
  std::function<void(const fs::path& root)> mend;
};

// Three ways in which a path cannot hold the store: the folder is a file, a parent of it is a
// file, or a folder stands where the database file belongs. Each case's mend removes only the
// obstacle, so the store must create for itself what is then missing.
const UnusableFolderCase kUnusableFolderCases[] = {
    {"FolderIsAFile",
     [](const fs::path& root) {
       writeBytes(root / "data", "a file");
       return root / "data";
     },
     [](const fs::path& root) { fs::remove(root / "data"); }},
    {"FolderBelowAFile",
     [](const fs::path& root) {
       writeBytes(root / "data", "a file");
       return root / "data" / "crowdrun";
     },
     [](const fs::path& root) { fs::remove(root / "data"); }},
    {"StoreFileIsAFolder",
     [](const fs::path& root) {
       // The inner folder keeps this one from being empty, so it could not be removed or replaced
       // as an empty folder could.
       fs::create_directories(storeFile(root) / "inside");
       return root;
     },
     [](const fs::path& root) { fs::remove_all(storeFile(root)); }},
};

class UnusableFolder : public ::testing::TestWithParam<UnusableFolderCase> {};

// The store accepts writes while nothing can be saved, says so once, and leaves the folder as it
// was. After the obstacle is gone, the next write must save the values held so far as well as its
// own, which the final open confirms with COINS, NAME and LEVEL.
TEST_P(UnusableFolder, GivesOneErrorKeepsPlaying_TouchingNothing_AndSavesOnceUsable) {
  TempDir root;
  const fs::path dataDir = GetParam().make(root.path());
  const auto before = fs::recursive_directory_iterator(root.path());
  // Listed before the store opens and compared with a second listing afterwards, so a leftover
  // temporary or lock file would show.
  std::vector<fs::path> entriesBefore(fs::begin(before), fs::end(before));

  Log::clear();
  auto store = openStore(dataDir);
  store->setInt("COINS", 3);
  store->setString("NAME", "x");
  EXPECT_EQ(store->getInt("COINS"), 3);
  // An empty saveProblem means that saves work; here it has to hold the reason.
  EXPECT_NE(store->saveProblem(), "");

  const auto errors = errorLines();
  ASSERT_EQ(errors.size(), 1u) << "said once, not at every write";
  EXPECT_NE(errors[0].find(dataDir.string()), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("kept in memory"), std::string::npos) << errors[0];
  const auto after = fs::recursive_directory_iterator(root.path());
  EXPECT_EQ(std::vector<fs::path>(fs::begin(after), fs::end(after)), entriesBefore);
  // Opening the file store itself reports the same as an error, not an exception.
  const auto opened = SqliteStore::open(dataDir);
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().find(dataDir.string()), std::string::npos) << opened.error();

  GetParam().mend(root.path());
  // The retry is driven by a write. Nothing else tells the store that the folder has become
  // usable.
  store->setInt("LEVEL", 4);
  EXPECT_EQ(store->saveProblem(), "");
  EXPECT_TRUE(Log::contains("store: progress is saved again"));
  store.reset();
  const auto reopened = SqliteStore::open(dataDir).value();
  EXPECT_EQ(reopened->getInt("COINS"), 3);
  EXPECT_EQ(reopened->getString("NAME"), "x");
  EXPECT_EQ(reopened->getInt("LEVEL"), 4);
}

INSTANTIATE_TEST_SUITE_P(Folders, UnusableFolder, ::testing::ValuesIn(kUnusableFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Batches, a full disk, files removed under the store ----

// What another program reading the file sees: the committed writes only.
std::map<std::string, std::string> committedRows(const fs::path& file) {
  std::map<std::string, std::string> rows;
  sqlite3* db = nullptr;
  // Return codes are not checked here: when the open or the query fails, no row is added, and the
  // comparison in the test fails on the empty map.
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_exec(
      db, "SELECT key, value FROM entries",
      [](void* out, int, char** values, char**) {
        (*static_cast<std::map<std::string, std::string>*>(out))[values[0]] = values[1];
        // Zero tells sqlite3_exec to go on to the next row; another value would stop the query.
        return 0;
      },
      &rows, nullptr);
  sqlite3_close(db);
  return rows;
}

// Batches nest, and only the end of the outermost one commits. The store itself reads its new
// values at once, while a second connection still sees COINS as 10 after the inner batch has
// ended, then both new values together.
TEST(StoreBatch, WritesAreReadAtOnceAndCommittedTogetherWhenTheOutermostBatchEnds) {
  TempDir dir;
  const auto store = SqliteStore::open(dir.path()).value();
  store->setInt("COINS", 10);
  store->beginBatch();
  store->setInt("LEVEL", 1);
  store->beginBatch();
  store->setInt("COINS", 215);
  store->endBatch();
  EXPECT_EQ(store->getInt("LEVEL"), 1);
  EXPECT_EQ(store->getInt("COINS"), 215);
  using Rows = std::map<std::string, std::string>;
  EXPECT_EQ(committedRows(storeFile(dir.path())), (Rows{{"COINS", "10"}}));
  store->endBatch();
  EXPECT_EQ(committedRows(storeFile(dir.path())), (Rows{{"COINS", "215"}, {"LEVEL", "1"}}));
}

// The file may grow by only a few bytes: writes fail as on a full disk.
class FullDisk {
 public:
  FullDisk() {
    // Going over the file size limit sends this signal, which by default ends the process. Once it
    // is ignored, the write fails with an error that SQLite can report.
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit tight = saved_;
    // Lowers only the soft limit. The hard one stays, so the process may raise the soft limit back
    // without special rights. The limit covers every file the process writes, so keep the object's
    // life short.
    tight.rlim_cur = 1;
    setrlimit(RLIMIT_FSIZE, &tight);
  }
  ~FullDisk() { free(); }
  void free() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

// The store stays usable while its writes fail, reports the failure once for 21 writes, and saves
// all held values at the first write after the limit is lifted.
TEST(StoreFullDisk, SaysSoOnceKeepsTheValuesAndSavesThemWhenSpaceReturns) {
  TempDir dir;
  auto store = SqliteStore::open(dir.path()).value();
  std::vector<std::string> reported;
  store->onSaveFailed = [&](const std::string& why) { reported.push_back(why); };
  Log::clear();
  {
    // The limit ends with this block, before the write that is expected to succeed.
    FullDisk full;
    // Enough writes to need new pages in the -wal.
    for (int i = 0; i < 20; ++i) store->setString("KEY" + std::to_string(i), std::string(3000, char('a' + i)));
    store->setInt("COINS", 99);
    EXPECT_EQ(store->getInt("COINS"), 99);
    EXPECT_NE(store->saveProblem(), "");
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_EQ(errorLines().size(), 1u);
  }
  store->setInt("LEVEL", 2);
  EXPECT_EQ(store->saveProblem(), "");
  EXPECT_TRUE(Log::contains("store: progress is saved again"));
  store.reset();
  const auto reopened = SqliteStore::open(dir.path()).value();
  EXPECT_EQ(reopened->getInt("COINS"), 99);
  EXPECT_EQ(reopened->getInt("LEVEL"), 2);
  // The last of the long texts, 3000 times 't', written while the disk was full: it can be here
  // only if the store kept it and wrote it later.
  EXPECT_EQ(reopened->getString("KEY19"), std::string(3000, char('a' + 19)));
}

// In a child that ends as a kill would (no destructors, no checkpoint): a store whose files are
// removed or replaced under it writes its whole state again at the next write.
struct UnderTheStoreCase {
  const char* name;
  // Runs in the child while its store is open, between two groups of writes.
  std::function<void(const fs::path& file)> change;
};

// The files are taken away by path while the store still has them open. On Linux such a store can
// go on writing to a file that no path leads to any more, so the loss has to be looked for.
const UnderTheStoreCase kUnderTheStoreCases[] = {
    {"WalDeleted", [](const fs::path& file) { fs::remove(fs::path(file.string() + "-wal")); }},
    {"WalAndShmDeleted",
     [](const fs::path& file) {
       fs::remove(fs::path(file.string() + "-wal"));
       fs::remove(fs::path(file.string() + "-shm"));
     }},
    {"FileReplacedByGarbage",
     [](const fs::path& file) {
       // Written under another name and renamed over the store, which leaves the open file itself
       // untouched and puts a different one at its path. Writing in place would instead change the
       // file that the store has open.
       writeBytes(fs::path(file.string() + ".new"), std::string(5000, 'x'));
       fs::rename(fs::path(file.string() + ".new"), file);
     }},
};

class UnderTheStore : public ::testing::TestWithParam<UnderTheStoreCase> {};

// The child writes five keys, has its files changed, then writes two more and stops as if killed.
// The parent opens what is left: finding K4 shows that the earlier keys were saved again, not just
// the writes that came after the change.
TEST_P(UnderTheStore, IsNoticedAtTheNextWriteWhichSavesEverythingAgain) {
  TempDir dir;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Log::setEchoToStderr(false);
    // Released so that no destructor closes the store; closing it would save what a killed process
    // could not.
    auto* store = SqliteStore::open(dir.path()).value().release();
    for (int i = 0; i < 5; ++i) store->setInt("K" + std::to_string(i), i);
    GetParam().change(storeFile(dir.path()));
    store->setInt("COINS", 400);
    store->setInt("LEVEL", 3);
    // _exit also skips the child's TempDir, which would otherwise delete the folder the parent is
    // about to read. Checks in the child do not reach the parent's results, so the exit code
    // carries the answer: 3 when the warning was not logged.
    _exit(Log::contains("was removed or replaced") ? 0 : 3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The exit code has a meaning only for a child that ended by itself, so this comes before it is
  // read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the store said nothing";
  const auto store = SqliteStore::open(dir.path()).value();
  EXPECT_EQ(store->getInt("COINS"), 400);
  EXPECT_EQ(store->getInt("LEVEL"), 3);
  EXPECT_EQ(store->getInt("K4", -1), 4);
}

INSTANTIATE_TEST_SUITE_P(Changes, UnderTheStore, ::testing::ValuesIn(kUnderTheStoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Where the data folder is ----

class ScopedEnv {
 public:
  // Remembers the variable's value until the destructor puts it back. A copy is kept because the
  // pointer from getenv may not survive a later setenv. The name is held as a pointer, so it must
  // outlive the object, as a literal does.
  explicit ScopedEnv(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) saved_ = value;
  }
  // An empty optional means that the variable was not set, so it is removed again and not set to
  // an empty text.
  ~ScopedEnv() { saved_ ? setenv(name_, saved_->c_str(), 1) : unsetenv(name_); }
  // Null removes the variable.
  void set(const char* value) { value ? setenv(name_, value, 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// A relative XDG_DATA_HOME is treated as if it were not set, and both cases fall back to
// .local/share below HOME. The two guards restore the real environment for the tests that follow.
TEST(DefaultDataDir, FollowsXdgDataHomeWhenAbsoluteElseHome) {
  ScopedEnv dataHome("XDG_DATA_HOME");
  ScopedEnv home("HOME");
  home.set("/home/player");

  dataHome.set("/var/data");
  EXPECT_EQ(defaultDataDir(), fs::path("/var/data/crowdrun"));
  dataHome.set("relative/data");
  EXPECT_EQ(defaultDataDir(), fs::path("/home/player/.local/share/crowdrun"));
  dataHome.set(nullptr);
  EXPECT_EQ(defaultDataDir(), fs::path("/home/player/.local/share/crowdrun"));
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// ---- Failures while the store opens: what was saved is never written over ----

// The default file system of sqlite with one kind of call failing: the at-th one, or every one
// when at is 0. It is the default while the object lives; files opened through it outlive it
// (a store keeps its connection) and then pass every call on.
class FaultyFiles {
 public:
  enum class Call { Read, Write, Sync };

  FaultyFiles() {
    // Looked up once, before the wrapper is first registered, while the default is still the real
    // file system.
    static sqlite3_vfs* const real = sqlite3_vfs_find(nullptr);
    // Static because connections opened through it keep using it after the FaultyFiles object is
    // gone.
    static sqlite3_vfs vfs = [] {
      // Starts as a copy of the real one, so deleting files, testing for them and the rest go
      // straight to the real functions; only xOpen is replaced.
      sqlite3_vfs v = *real;
      v.zName = "faulty";
      // SQLite allocates this many bytes for each open file: our small header, then the room the
      // real file system needs for its own object.
      v.szOsFile = int(sizeof(File)) + real->szOsFile;
      v.xOpen = &FaultyFiles::open;
      return v;
    }();
    real_ = real;
    vfs_ = &vfs;
    // The 1 makes it the default, so stores opened from now on use it without being told.
    // Registering it again for a later object is allowed and only makes it the default once more.
    sqlite3_vfs_register(vfs_, 1);
    current_ = this;
  }
  // Makes the real file system the default again but leaves the wrapper registered, as open files
  // may still use it. With current_ cleared, their calls find no fault to apply.
  ~FaultyFiles() {
    sqlite3_vfs_register(real_, 1);
    current_ = nullptr;
  }

  // Starts the count again, so at refers to calls made after this point and not to those since the
  // object was created.
  void arm(Call call, int at, int code) {
    call_ = call;
    at_ = at;
    code_ = code;
    seen_ = 0;
    armed_ = true;
  }
  void disarm() { armed_ = false; }
  // Whether the armed failure has been given at least once.
  bool fired() const { return at_ == 0 ? seen_ > 0 : seen_ >= at_; }

 private:
  // The header that SQLite sees. base must stay the first member, because SQLite's file pointer is
  // cast to File and back.
  struct File {
    sqlite3_file base;
    // The real file's object lies directly behind this header, in the extra bytes that szOsFile
    // asked for.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };

  static File* as(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
  static sqlite3_file* real(sqlite3_file* f) { return as(f)->real(); }

  // Counts only calls of the armed kind. With at_ at 3, calls 1 and 2 pass, call 3 fails and call
  // 4 passes again; with at_ at 0 each one fails.
  bool fails(Call call) {
    if (!armed_ || call != call_) return false;
    ++seen_;
    return at_ == 0 || seen_ == at_;
  }

  static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    // Asked for by name: while a FaultyFiles lives the default is the wrapper itself, and opening
    // through that would call this function without end.
    sqlite3_vfs* real = sqlite3_vfs_find("unix");
    File* wrapped = as(file);
    const int code = real->xOpen(real, name, wrapped->real(), flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open, so the wrapper
    // offers its methods only when the real file has some.
    wrapped->base.pMethods = wrapped->real()->pMethods ? &kMethods : nullptr;
    return code;
  }

  static int close(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
  static int read(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
    // The error is returned instead of making the real call, so an armed read fills no buffer, and
    // an armed write or sync leaves the disk as it was.
    if (current_ && current_->fails(Call::Read)) return current_->code_;
    return real(f)->pMethods->xRead(real(f), out, amount, offset);
  }
  static int write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    if (current_ && current_->fails(Call::Write)) return current_->code_;
    return real(f)->pMethods->xWrite(real(f), data, amount, offset);
  }
  static int truncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
  static int sync(sqlite3_file* f, int flags) {
    if (current_ && current_->fails(Call::Sync)) return current_->code_;
    return real(f)->pMethods->xSync(real(f), flags);
  }
  static int fileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
  static int lock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
  static int unlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
  static int checkLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
  static int control(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
  static int sectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
  static int characteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
  static int shmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
  }
  static int shmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
  }
  static void shmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
  static int shmUnmap(sqlite3_file* f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); }
  static int fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    *out = nullptr;  // no memory map: every page goes through read
    (void)f, (void)offset, (void)amount;
    // Success with a null page tells SQLite that no mapping is available, and it reads the page
    // through xRead, where faults are counted.
    return SQLITE_OK;
  }
  static int unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    // No page was handed out by fetch, so there is none to give back. A null page asks for the
    // mapping to be dropped, and that is passed on.
    return page ? SQLITE_OK : real(f)->pMethods->xUnfetch(real(f), offset, page);
  }

  // The order is fixed by SQLite's struct. Version 3 says that the shared memory calls, which a
  // -wal needs, and the fetch calls at the end are both present.
  static constexpr sqlite3_io_methods kMethods = {
      3,          close,           read,   write,   truncate,   sync,     fileSize, lock,   unlock, checkLock, control,
      sectorSize, characteristics, shmMap, shmLock, shmBarrier, shmUnmap, fetch,    unfetch};

  // The object whose fault applies, or null when calls just pass through. There is one for the
  // whole process, so two FaultyFiles must not live at the same time.
  static inline FaultyFiles* current_ = nullptr;
  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs* vfs_ = nullptr;
  Call call_ = Call::Read;
  int at_ = 0, code_ = SQLITE_IOERR, seen_ = 0;
  bool armed_ = false;
};

struct OpenFault {
  const char* name;
  FaultyFiles::Call call;
  int code;
};

// DiskFull fails the same calls as WriteError but with the code for a full disk, which the store
// could treat differently.
const OpenFault kOpenFaults[] = {
    {"ReadError", FaultyFiles::Call::Read, SQLITE_IOERR_READ},
    {"WriteError", FaultyFiles::Call::Write, SQLITE_IOERR_WRITE},
    {"DiskFull", FaultyFiles::Call::Write, SQLITE_FULL},
    {"SyncError", FaultyFiles::Call::Sync, SQLITE_IOERR_FSYNC},
};

class FailedOpen : public ::testing::TestWithParam<OpenFault> {};

// One failure at each call of its kind while the store opens and saves a level's end (the open
// itself never waits for the disk): the player plays on from the saved progress, and the saves
// that work only ever add to it.
TEST_P(FailedOpen, PlaysOnFromTheSavedProgressAndOnlyEverAddsToIt) {
  int failuresTried = 0;
  // Each round uses a new folder and moves the failure one call further, until a round ends
  // without reaching it. The upper bound only stops a loop that would not end by itself.
  for (int at = 1; at < 200; ++at) {
    TempDir dir;
    {
      const auto saved = SqliteStore::open(dir.path()).value();
      // Declared after the store, so it ends first and commits the three values together before
      // the store closes.
      const Store::Batch batch(*saved);
      saved->setInt("LEVEL", 6);
      saved->setInt("COINS", 4860);
      saved->setInt("IndexPlayer", 2);
    }
    Log::setEchoToStderr(false);
    std::unique_ptr<Store> store;
    bool fired = false;
    {
      FaultyFiles faults;
      faults.arm(GetParam().call, at, GetParam().code);
      store = openStore(dir.path());
      EXPECT_EQ(store->getInt("LEVEL"), 6) << "failure at call " << at;
      EXPECT_EQ(store->getInt("COINS"), 4860) << "failure at call " << at;
      {
        // The batch commits at the end of its block, while the fault is still armed, so the
        // commit's own calls are among those that can fail.
        const Store::Batch levelEnd(*store);
        store->setInt("LEVEL", store->getInt("LEVEL") + 1);
        store->setInt("COINS", store->getInt("COINS") + 205);
      }
      // Read after the batch and before faults is destroyed, so it covers both the open and the
      // level's end.
      fired = faults.fired();
    }
    Log::setEchoToStderr(true);
    if (!fired) break;  // fewer such calls than at
    ++failuresTried;
    store->setInt("SOUNDS", 1);  // a later save, once the disk works
    EXPECT_EQ(store->saveProblem(), "") << "failure at call " << at;
    store.reset();
    const auto reopened = SqliteStore::open(dir.path()).value();
    EXPECT_EQ(reopened->getInt("LEVEL"), 7) << "failure at call " << at;
    // 4860 saved before the failure plus 205 from the level make 5065. A store that had started
    // empty would have 205, and one that lost the level's end 4860.
    EXPECT_EQ(reopened->getInt("COINS"), 5065) << "failure at call " << at;
    EXPECT_EQ(reopened->getInt("IndexPlayer"), 2) << "failure at call " << at;
  }
  // If the first round ended the loop, no failure would have been tried and the test would pass
  // without checking anything.
  EXPECT_GT(failuresTried, 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedOpen, ::testing::ValuesIn(kOpenFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be read at all at start, but can later: it is set aside whole before this
// launch's progress is saved, and the player is told where it is.
TEST(FailedOpen, AFileThatCouldNotBeReadIsSetAsideBeforeTheFirstSave) {
  TempDir dir;
  {
    const auto saved = SqliteStore::open(dir.path()).value();
    saved->setInt("LEVEL", 6);
    saved->setInt("COINS", 4860);
  }
  Log::clear();
  std::unique_ptr<Store> store;
  {
    FaultyFiles faults;
    // With at as 0 each read fails, so the open cannot get at the saved values by trying again.
    faults.arm(FaultyFiles::Call::Read, 0, SQLITE_IOERR_READ);
    store = openStore(dir.path());
  }
  EXPECT_NE(store->saveProblem(), "");
  EXPECT_EQ(store->getInt("LEVEL"), 0) << "nothing could be read";
  EXPECT_EQ(store->readProblem(), "") << "nothing is set aside yet";
  std::vector<std::string> raised;  // what the window shows when it happens
  store->onReadProblem = [&](const std::string& what) { raised.push_back(what); };
  // The first write with a working disk: the old file has to be moved away before the new progress
  // takes its place.
  store->setInt("COINS", 205);
  EXPECT_EQ(store->saveProblem(), "");
  const std::string notice = store->readProblem();
  EXPECT_EQ(raised, std::vector<std::string>{notice});
  store->setInt("COINS", 206);
  EXPECT_EQ(raised.size(), 1u) << "raised once";
  store->setInt("COINS", 205);
  // Closes the store so that its last value, 205, is read from disk at the end.
  store.reset();

  const auto aside = setAsideFiles(dir.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_NE(notice.find(aside[0].string()), std::string::npos) << notice;
  fs::create_directories(dir.path() / "kept");
  // Copied under the store's usual file name, since open takes a folder and looks for that name in
  // it. The -wal, if there is one, goes with it because it may hold commits that the main file
  // lacks.
  fs::copy_file(aside[0], storeFile(dir.path() / "kept"));
  if (fs::exists(aside[0].string() + "-wal"))
    fs::copy_file(aside[0].string() + "-wal", storeFile(dir.path() / "kept").string() + "-wal");
  const auto old = SqliteStore::open(dir.path() / "kept").value();
  EXPECT_EQ(old->getInt("LEVEL"), 6);
  EXPECT_EQ(old->getInt("COINS"), 4860);
  EXPECT_EQ(SqliteStore::open(dir.path()).value()->getInt("COINS"), 205);
}

// ---- The log after a crash: every finished level is in the main file ----

// In a child that ends as a kill would: a level is finished and checkpointed, then the next one
// is saved into the -wal only.
void crashAfterTwoLevels(const fs::path& dir) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Log::setEchoToStderr(false);
    auto* store = SqliteStore::open(dir).value().release();
    for (int i = 0; i < 8; ++i) store->setInt("K" + std::to_string(i), i);
    store->setInt("LEVEL", 8);
    store->setInt("COINS", 7000);
    // Brings the log's contents into the main file, which then holds LEVEL 8, COINS 7000 and K0 as
    // 0. The three writes below exist only in the -wal, so what a later open reads shows whether
    // the log was used.
    store->checkpoint();
    store->setInt("LEVEL", 9);
    store->setInt("COINS", 7340);
    store->setInt("K0", 100);
    // Leaves without closing the store, which would move the log into the main file and leave
    // nothing to damage.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Changes a single bit of the byte at the given place and writes the file back with the same
// length. The file must be longer than that place, or the check fails and nothing is changed.
void flipByte(const fs::path& file, size_t at) {
  std::string bytes = readBytes(file);
  ASSERT_GT(bytes.size(), at);
  bytes[at] = char(bytes[at] ^ 0x10);
  writeBytes(file, bytes);
}

struct LogDamage {
  const char* name;
  std::function<void(const fs::path& wal)> spoil;
  // A part of the one error line that the store must log for this damage.
  const char* said;
};

// The offsets follow SQLite's log format: a 32-byte header, then frames with a 24-byte header
// before each page. Byte 17 is thus inside the header, and 32 + 24 + 100 = 156 is byte 100 of the
// first frame's page.
const LogDamage kLogDamages[] = {
    {"HeaderBitFlipped", [](const fs::path& wal) { flipByte(wal, 17); }, "is damaged (its header is damaged)"},
    // The first frame of the last round; the round's commits follow it.
    {"FrameBitFlipped", [](const fs::path& wal) { flipByte(wal, 32 + 24 + 100); },
     "is damaged (a frame before its last commit is damaged)"},
    {"Deleted", [](const fs::path& wal) { fs::remove(wal); }, "-wal was missing"},
};

class DamagedLog : public ::testing::TestWithParam<LogDamage> {};

// With the log unusable, the store falls back to the last checkpoint: level 8 with 7000 coins, not
// level 9 with 7340. It must say why in one line and keep the damaged log under a new name with
// its bytes unchanged.
TEST_P(DamagedLog, IsSaidInOneLine_CostsOnlyTheLevelInPlay_AndIsKept) {
  TempDir dir;
  crashAfterTwoLevels(dir.path());
  const fs::path wal = storeFile(dir.path()).string() + "-wal";
  const std::string before = readBytes(wal);
  GetParam().spoil(wal);
  // Empty when the case deleted the log; there is then nothing to keep, and the last checks are
  // skipped.
  const std::string spoilt = fs::exists(wal) ? readBytes(wal) : "";

  Log::clear();
  const auto store = SqliteStore::open(dir.path()).value();
  EXPECT_EQ(store->getInt("LEVEL"), 8);
  EXPECT_EQ(store->getInt("COINS"), 7000);
  EXPECT_EQ(store->getInt("K7", -1), 7);
  const auto errors = errorLines();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(GetParam().said), std::string::npos) << errors[0];
  if (!spoilt.empty()) {
    // The damaged log is kept as it was, beside the store.
    int kept = 0;
    // Each match adds one, so the total must be exactly 1: a file with the right name but other
    // bytes does not count.
    for (const auto& entry : fs::directory_iterator(dir.path()))
      kept +=
          entry.path().filename().string().starts_with("progress.db-wal.damaged-") && readBytes(entry.path()) == spoilt;
    EXPECT_EQ(kept, 1);
    EXPECT_NE(store->readProblem().find("progress.db-wal.damaged-"), std::string::npos) << store->readProblem();
  }
}

INSTANTIATE_TEST_SUITE_P(Logs, DamagedLog, ::testing::ValuesIn(kLogDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// The usual crash, a log that is whole: nothing is said and nothing is lost.
TEST(DamagedLog, AWholeLogAfterACrashIsReadWithoutALine) {
  TempDir dir;
  crashAfterTwoLevels(dir.path());
  Log::clear();
  const auto store = SqliteStore::open(dir.path()).value();
  // 9 comes from the log; a store that ignored it would read 8 from the main file.
  EXPECT_EQ(store->getInt("LEVEL"), 9);
  EXPECT_EQ(store->getInt("COINS"), 7340);
  EXPECT_TRUE(errorLines().empty());
  EXPECT_EQ(store->readProblem(), "");
}

// ---- One game per folder ----

TEST(FolderLock, ASecondTakerIsToldTheFolderIsInUseUntilTheFirstLetsGo) {
  TempDir dir;
  // The folder does not exist yet, so taking the lock must also work on a first launch.
  auto first = FolderLock::take(dir.path() / "data");
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(first->held());
  const auto second = FolderLock::take(dir.path() / "data");
  ASSERT_FALSE(second);
  // Both takers run in this process, so the message has to name its own process id.
  EXPECT_NE(second.error().find((dir.path() / "data").string() + " is in use by another game (process " +
                                std::to_string(getpid()) + ")"),
            std::string::npos)
      << second.error();
  // Assigning an empty lock gives up the first one, and only then may the third attempt succeed.
  first = FolderLock();
  const auto third = FolderLock::take(dir.path() / "data");
  ASSERT_TRUE(third) << third.error();
  EXPECT_TRUE(third->held());
}

}  // namespace
}  // namespace platform
