#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// A stored value is a 32-bit signed integer or a string; a key holds one of them at a time.
using StoreValue = std::variant<int32_t, std::string>;

// Persistent key-value store. Keys are case-sensitive. A write replaces the key's value and its
// type at once; every later read (and, for a persistent store, every later launch) sees it.
// Main thread only.
class Store {
 public:
  virtual ~Store() = default;

  // An absent key, or one that holds the other type, reads as the default.
  int32_t getInt(std::string_view key, int32_t defaultValue = 0) const;
  std::string getString(std::string_view key, std::string_view defaultValue = "") const;
  void setInt(std::string_view key, int32_t value) { set(key, value); }
  void setString(std::string_view key, std::string_view value) { set(key, std::string(value)); }
  bool hasKey(std::string_view key) const { return find(key).has_value(); }

  virtual std::optional<StoreValue> find(std::string_view key) const = 0;
  virtual void set(std::string_view key, const StoreValue& value) = 0;
  virtual void deleteKey(std::string_view key) = 0;
  virtual void deleteAll() = 0;
  // Every key, in byte order.
  virtual std::vector<std::string> keys() const = 0;

  // Writes made while a batch is open are read back at once but reach the disk together when the
  // outermost batch ends: a kill in between keeps all of them or none. Batches nest.
  virtual void beginBatch() {}
  virtual void endBatch() {}
  // A batch over a scope.
  class Batch {
   public:
    explicit Batch(Store& store) : store_(store) { store_.beginBatch(); }
    ~Batch() { store_.endBatch(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Store& store_;
  };

  // Empty while every write is saved; otherwise why saving fails. Later writes keep trying, and
  // the first that succeeds saves everything still unsaved.
  virtual std::string saveProblem() const { return {}; }
  // Empty unless saved progress could not be read at open and was set aside (where it is kept is
  // in the text): the player must hear of it, not find a fresh game.
  virtual std::string readProblem() const { return {}; }
  // Moves every saved write into the main file, so that a damaged or lost log costs nothing
  // saved before this call. A level end and leaving the game call it.
  virtual void checkpoint() {}
  // Commits made durable so far (a persistent store's; 0 for one in memory): how a measurement
  // tells the frames that saved progress.
  virtual uint64_t saves() const { return 0; }
  // A consistent copy of every saved write into file (a store of the same kind), taken while the
  // store is open. Empty on success, else why not.
  virtual std::string backupTo(const std::filesystem::path& file);
  // Raised once when saving starts to fail, with the reason (and again after a recovery).
  std::function<void(const std::string&)> onSaveFailed;
  // Raised with the new readProblem() when saved progress is set aside after the open (a file
  // unreadable at start, readable when saving works again), so the player hears of it then.
  std::function<void(const std::string&)> onReadProblem;
};

// $XDG_DATA_HOME/crowdrun, else ~/.local/share/crowdrun.
std::filesystem::path defaultDataDir();

// The persistent store in dataDir. When the folder or its file cannot be used, one error line
// is logged and the run goes on from what the file holds, if it can be read at all, and every
// later write tries the file again.
std::unique_ptr<Store> openStore(const std::filesystem::path& dataDir);

}  // namespace platform
