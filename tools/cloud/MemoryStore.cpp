// Everything in one process's memory: today's development server, lost at exit.
#include <mutex>
#include <set>

#include "Store.h"

namespace cloud {
namespace {

// Keeps config, events, tokens and messages in plain containers behind one mutex, so threads can
// share the store. The methods that touch this state hold the lock for their whole body and hand
// back copies, so no caller keeps a reference into it. Event ids also go into a set, which turns a
// batch sent twice into duplicates instead of second entries.
class MemoryStore final : public Store {
 public:
  std::string kind() const override { return "memory"; }

  ConfigSnapshot config() override {
    std::lock_guard lock(mutex_);
    return config_;
  }

  int64_t setConfig(const Json& values, bool onlyIfChanged) override {
    std::lock_guard lock(mutex_);
    if (onlyIfChanged && values == config_.values) return config_.version;
    config_.values = values;
    // A fresh store is at version 1, so the first change returns 2.
    return ++config_.version;
  }

  int64_t addEvents(const std::string& install, const std::vector<Event>& events) override {
    std::lock_guard lock(mutex_);
    int64_t accepted = 0;
    for (const Event& e : events) {
      // The insert is both the test and the record, so an id repeated inside one batch is caught
      // too: a, b, a returns 2 and adds one duplicate.
      if (!ids_.insert(e.id).second) {
        ++duplicates_;
        continue;
      }
      events_.push_back({{"id", e.id}, {"name", e.name}, {"timeMs", e.timeMs}, {"params", e.params}, {"install", install}});
      ++accepted;
    }
    return accepted;
  }

  void registerToken(const std::string& tokenHash) override {
    std::lock_guard lock(mutex_);
    tokens_.insert(tokenHash);
  }

  bool tokenKnown(const std::string& tokenHash) override {
    std::lock_guard lock(mutex_);
    return tokens_.contains(tokenHash);
  }

  std::vector<Message> messagesAfter(int64_t after, int limit) override {
    std::lock_guard lock(mutex_);
    std::vector<Message> out;
    for (const Message& m : messages_) {
      if (m.seq > after && int(out.size()) < limit) out.push_back(m);
    }
    return out;
  }

  Message addMessage(const std::string& from, const Json& data) override {
    std::lock_guard lock(mutex_);
    // Numbers run 1, 2, 3 without gaps because nothing is removed from the vector.
    messages_.push_back({int64_t(messages_.size()) + 1, from, data});
    return messages_.back();
  }

  StoreCounts counts(int eventLimit) override {
    std::lock_guard lock(mutex_);
    StoreCounts c;
    for (size_t i = 0; i < events_.size() && int(i) < eventLimit; ++i) c.events.push_back(events_[i]);
    c.eventCount = int64_t(events_.size());
    c.duplicates = duplicates_;
    c.tokens = int64_t(tokens_.size());
    return c;
  }

  bool healthy() override { return true; }

 private:
  std::mutex mutex_;
  ConfigSnapshot config_;
  std::vector<Json> events_;
  std::set<std::string> ids_;
  int64_t duplicates_ = 0;
  std::set<std::string> tokens_;
  std::vector<Message> messages_;
};

}  // namespace

std::unique_ptr<Store> makeMemoryStore() { return std::make_unique<MemoryStore>(); }

}  // namespace cloud
