#pragma once
#include <memory>

#include "platform/cloud/CloudTransport.h"
#include "platform/core/Module.h"

namespace platform {

struct CloudSettings;

// The cloud protocol over HTTP (tools/cloud_protocol.md) with libcurl. One connection, used only
// by the worker thread; http and https only, no redirects, bounded answers.
class HttpTransport final : public CloudTransport {
 public:
  HttpTransport(std::string baseUrl, const CloudSettings& settings);
  ~HttpTransport() override;

  ConfigFetchResult fetchConfig(const std::string& etag) override;
  TransportResult postEvents(const std::string& installId, const std::vector<OutgoingEvent>& events) override;
  TransportResult registerToken(const std::string& token) override;
  MessagesResult fetchMessages(const std::string& token, int64_t afterSeq) override;
  // The URL without any user name or password in it.
  std::string describe() const override;

  struct Response {
    long status = 0;  // 0: no answer
    std::string body;
    std::string etag;
    std::string retryAfter;
    std::string error;
  };

 private:
  Response request(const std::string& method, const std::string& path, const std::string& body,
                   const std::vector<std::string>& headers);

  std::string baseUrl_;
  long connectTimeoutMs_;
  long requestTimeoutMs_;
  void* curl_ = nullptr;
};

// The HTTP back end: crowdrun_http.so, loaded only when a run names a server.
struct HttpModule {
  ModuleHeader header{ModuleHeader::kMagic, "http"};
  // Plain values only: the module's code and the program's share no structures but the transport.
  std::unique_ptr<CloudTransport> (*createTransport)(const char* baseUrl, double connectTimeoutSeconds,
                                                     double requestTimeoutSeconds) = nullptr;
};

}  // namespace platform
