#pragma once
#include <filesystem>

#include "platform/cloud/CloudTransport.h"

namespace platform {

// The back end that needs nothing: remote values and messages come from a content file, read
// at each fetch, and analytics stay in the store. The file can ask for a minimum fetch interval
// (answered as throttling) or for failing fetches, so both paths can be played locally.
//   {"values": {"KEY": value, ...}, "minimumFetchIntervalSeconds": 0, "failFetches": false,
//    "messages": [{"from": "sender", "data": {"KEY": "text"}}]}
class EmbeddedTransport final : public CloudTransport {
 public:
  // "" or what is wrong with the file, naming it (the content validator's check).
  static std::string checkFile(const std::filesystem::path& file);

  explicit EmbeddedTransport(std::filesystem::path file) : file_(std::move(file)) {}

  ConfigFetchResult fetchConfig(const std::string& etag) override;
  TransportResult postEvents(const std::string&, const std::vector<OutgoingEvent>&) override { return {true, ""}; }
  TransportResult registerToken(const std::string&) override { return {true, ""}; }
  MessagesResult fetchMessages(const std::string& token, int64_t afterSeq) override;
  bool keepsEventsLocally() const override { return true; }
  std::string describe() const override { return "embedded (" + file_.filename().string() + ")"; }

 private:
  std::filesystem::path file_;
  std::chrono::steady_clock::time_point lastFetch_{};
};

}  // namespace platform
