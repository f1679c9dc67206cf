#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/cloud/CloudService.h"

namespace platform {

// What a back end answers; every call runs on the cloud worker thread, never on the main thread,
// and touches neither the store nor the log.
struct ConfigFetchResult {
  enum class Kind { Values, NotModified, Throttled, Error };
  Kind kind = Kind::Error;
  std::map<std::string, std::string> values;  // every value as text
  std::string etag;
  std::chrono::seconds retryAfter{0};
  std::string error;
};

struct OutgoingEvent {
  std::string id;  // unique per event: the receiver keeps each id once
  std::string name;
  int64_t timeMs = 0;  // wall clock, milliseconds since the epoch
  std::map<std::string, std::string> params;
};

struct ReceivedMessage {
  int64_t seq = 0;
  CloudMessage message;
};

struct TransportResult {
  bool ok = false;
  std::string error;
};

struct MessagesResult : TransportResult {
  std::vector<ReceivedMessage> messages;
};

class CloudTransport {
 public:
  virtual ~CloudTransport() = default;

  virtual ConfigFetchResult fetchConfig(const std::string& etag) = 0;
  virtual TransportResult postEvents(const std::string& installId, const std::vector<OutgoingEvent>& events) = 0;
  virtual TransportResult registerToken(const std::string& token) = 0;
  virtual MessagesResult fetchMessages(const std::string& token, int64_t afterSeq) = 0;
  // Embedded back ends keep analytics in the store itself; nothing is sent.
  virtual bool keepsEventsLocally() const { return false; }
  virtual std::string describe() const = 0;
  // From the main thread at shutdown: in-flight work ends as soon as it can.
  void abort() { aborted_ = true; }

 protected:
  bool aborted() const { return aborted_; }
  const std::atomic<bool>& abortFlag() const { return aborted_; }

 private:
  std::atomic<bool> aborted_{false};
};

}  // namespace platform
