/*
 * Stands in for the cloud back end with answers taken from a state block that the test also holds.
 * Each call that uses the block locks its mutex, so a test can change answers or read the records
 * while another thread is calling. The values helper builds a successful config answer for the
 * fetches list.
 */
#pragma once
#include <memory>
#include <mutex>
#include <vector>

#include "platform/cloud/CloudTransport.h"

namespace platform::testing {

// A back end whose answers the test sets; it records what it was sent.
class ScriptedTransport final : public CloudTransport {
 public:
  // Held through a shared_ptr so that the test can still reach it after giving the transport away.
  // Lock mutex around every access while calls may be running.
  struct Shared {
    std::mutex mutex;
    std::vector<ConfigFetchResult> fetches;  // answered in order; the last repeats
    bool eventsOk = true;
    std::vector<std::vector<std::string>> sentBatches;
    std::vector<std::string> fetchEtags;
    std::vector<ReceivedMessage> messages;
  };
  explicit ScriptedTransport(std::shared_ptr<Shared> shared) : s_(std::move(shared)) {}

  ConfigFetchResult fetchConfig(const std::string& etag) override {
    std::lock_guard lock(s_->mutex);
    s_->fetchEtags.push_back(etag);
    // fetches needs at least one entry before the first call. With A and B listed, the calls get
    // A, B, B and so on.
    ConfigFetchResult r = s_->fetches.front();
    if (s_->fetches.size() > 1) s_->fetches.erase(s_->fetches.begin());
    return r;
  }
  TransportResult postEvents(const std::string&, const std::vector<OutgoingEvent>& events) override {
    std::lock_guard lock(s_->mutex);
    std::vector<std::string> ids;
    // Recorded as "id:name", one list per post, whether or not the post is then reported as
    // failed.
    for (const auto& e : events) ids.push_back(e.id + ":" + e.name);
    s_->sentBatches.push_back(ids);
    return {s_->eventsOk, s_->eventsOk ? "" : "down"};
  }
  TransportResult registerToken(const std::string&) override { return {true, ""}; }
  MessagesResult fetchMessages(const std::string&, int64_t after) override {
    std::lock_guard lock(s_->mutex);
    MessagesResult r;
    r.ok = true;
    for (const auto& m : s_->messages) {
      // Strictly greater: with messages 1, 2 and 3 and after 2, only 3 is returned.
      if (m.seq > after) r.messages.push_back(m);
    }
    return r;
  }
  std::string describe() const override { return "scripted"; }

 private:
  std::shared_ptr<Shared> s_;
};

inline ConfigFetchResult values(std::map<std::string, std::string> v, std::string etag = "e1") {
  ConfigFetchResult r;
  r.kind = ConfigFetchResult::Kind::Values;
  r.values = std::move(v);
  r.etag = std::move(etag);
  return r;
}

}  // namespace platform::testing
