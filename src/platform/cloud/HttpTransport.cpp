/*
 * Talks to an HTTP back end through one libcurl handle that each transport keeps for its lifetime.
 * The service calls build a path and body, pass them to request(), which blocks until an answer, a
 * timeout or an abort, and then turn the status and JSON into result structs. Failures come back
 * as error text, with status 0 standing for no usable answer. The handle is used without a lock,
 * so calls on one transport must not overlap. Other modules reach the class through the function
 * table at the end.
 */
#include "platform/cloud/HttpTransport.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <mutex>

#include "platform/cloud/CloudClient.h"

namespace platform {

namespace {
using Json = nlohmann::json;

// 1 MiB, counted over the whole body and not per chunk.
constexpr size_t kMaxAnswerBytes = 1 << 20;

// What the curl callbacks receive as their user pointer. It lives on request()'s stack, so it is
// valid only during that transfer.
struct Exchange {
  HttpTransport::Response* response;
  const std::atomic<bool>* aborted;
};

// libcurl takes a return value other than the byte count as a write error. An oversized body
// therefore fails the request, and no truncated JSON reaches the parser.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t bytes = size * count;
  if (ex->response->body.size() + bytes > kMaxAnswerBytes) return 0;  // ends the transfer
  ex->response->body.append(data, bytes);
  return bytes;
}

// Only the line is lowered for the comparison, so name must be given in lower case. For the line
// ETag: "v1" and the name etag, the colon is found at index 4 and the result is "v1" with its
// quotes kept. A different header and an empty value both give "".
std::string headerValue(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return {};
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return {};
  }
  std::string_view v = line.substr(name.size() + 1);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ')) v.remove_suffix(1);
  return std::string(v);
}

// Called once per header line, the status line included. Lines of no interest must still report
// their full size, or libcurl ends the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  if (auto v = headerValue(line, "etag"); !v.empty()) ex->response->etag = v;
  if (auto v = headerValue(line, "retry-after"); !v.empty()) ex->response->retryAfter = v;
  return size * count;
}

// A nonzero return makes libcurl abandon the transfer, which is how abort() on the main thread
// reaches a request blocked on the worker.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Exchange*>(user)->aborted->load() ? 1 : 0;
}

// Retry-After holds either seconds or an HTTP date. "120" is consumed to its end and gives 120 s;
// a date gives the time left until then, or 0 if it has passed. An empty or unreadable header
// gives 60 s.
std::chrono::seconds parseRetryAfter(const std::string& text) {
  char* end = nullptr;
  const long long seconds = std::strtoll(text.c_str(), &end, 10);
  if (!text.empty() && end == text.c_str() + text.size() && seconds >= 0) return std::chrono::seconds(seconds);
  const time_t when = curl_getdate(text.c_str(), nullptr);
  if (when > 0) return std::chrono::seconds(std::max<long long>(0, when - std::time(nullptr)));
  return std::chrono::seconds(60);
}

std::string describeFailure(const HttpTransport::Response& r) {
  if (r.status == 0) return r.error;
  return "the server answered " + std::to_string(r.status);
}

// curl_global_init is process-wide, so all transports share this flag.
std::once_flag curlInit;
}  // namespace

// Request paths start with '/', so trailing slashes are cut to avoid a double one. The timeouts
// become whole milliseconds (2.5 s is 2500) in a long, the type curl_easy_setopt reads for them.
HttpTransport::HttpTransport(std::string baseUrl, const CloudSettings& settings)
    : baseUrl_(std::move(baseUrl)),
      connectTimeoutMs_(long(settings.connectTimeoutSeconds * 1000.0)),
      requestTimeoutMs_(long(settings.requestTimeoutSeconds * 1000.0)) {
  while (!baseUrl_.empty() && baseUrl_.back() == '/') baseUrl_.pop_back();
  std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  curl_ = curl_easy_init();
}

// Drops user information so that credentials stay out of the log: u:p@host/api after the scheme
// becomes host/api. The search for '@' is bounded by the first '/' after the host, so one in the
// path is left alone.
std::string HttpTransport::describe() const {
  const size_t hostStart = baseUrl_.find("://") + 3;
  const size_t hostEnd = baseUrl_.find('/', hostStart);
  const size_t at = baseUrl_.rfind('@', hostEnd);
  if (at == std::string::npos || at < hostStart) return baseUrl_;
  return baseUrl_.substr(0, hostStart) + baseUrl_.substr(at + 1);
}

HttpTransport::~HttpTransport() {
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

HttpTransport::Response HttpTransport::request(const std::string& method, const std::string& path,
                                               const std::string& body, const std::vector<std::string>& headers) {
  Response response;
  auto* curl = static_cast<CURL*>(curl_);
  if (!curl) return response.error = "no HTTP client", response;
  // Jobs still waiting at shutdown end here without opening a connection.
  if (aborted()) return response.error = "shutting down", response;
  // Clears the previous request's options, such as its POST body and freed header list, but keeps
  // open connections for reuse.
  curl_easy_reset(curl);
  Exchange ex{&response, &abortFlag()};
  const std::string url = baseUrl_ + path;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect is not followed; its 3xx status reaches the caller, which treats it as a failure.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for timeouts, which is unsuitable off the main thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs_);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, requestTimeoutMs_);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ex);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &ex);
  // Without this libcurl does not call onProgress, and an abort would go unnoticed until the
  // transfer ended.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &ex);
  curl_slist* list = nullptr;
  for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
  if (method == "POST") {
    list = curl_slist_append(list, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying the text, so body must outlive curl_easy_perform.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  const CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(list);
  // The status is left unset here even if a status line had arrived, so a 200 whose body was cut
  // off is not taken for success.
  if (code != CURLE_OK) {
    response.error = curl_easy_strerror(code);
    return response;
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

// A 304 carries no values, so the caller has to keep those it fetched with this etag. Early
// returns that set only error rely on kind starting as Error.
ConfigFetchResult HttpTransport::fetchConfig(const std::string& etag) {
  ConfigFetchResult result;
  std::vector<std::string> headers;
  if (!etag.empty()) headers.push_back("If-None-Match: " + etag);
  const Response r = request("GET", "/v1/config", "", headers);
  if (r.status == 304) {
    result.kind = ConfigFetchResult::Kind::NotModified;
    return result;
  }
  if (r.status == 429) {
    result.kind = ConfigFetchResult::Kind::Throttled;
    result.retryAfter = parseRetryAfter(r.retryAfter);
    return result;
  }
  if (r.status != 200) {
    result.error = describeFailure(r);
    return result;
  }
  // With exceptions off, malformed text yields a discarded value, which then fails is_object().
  const Json doc = Json::parse(r.body, nullptr, false);
  if (!doc.is_object() || !doc.contains("values") || !doc["values"].is_object()) {
    result.error = "the server's configuration is not {\"values\": {...}}";
    return result;
  }
  // Strings are taken without their JSON quotes; other values use their JSON form, so true becomes
  // "true".
  for (const auto& [key, v] : doc["values"].items())
    result.values[key] = v.is_string() ? v.get<std::string>() : v.dump();
  result.kind = ConfigFetchResult::Kind::Values;
  result.etag = r.etag;
  return result;
}

// Each event carries its id, which lets the receiver drop repeats when a batch is sent again after
// a lost answer. Only status 200 counts as accepted.
TransportResult HttpTransport::postEvents(const std::string& installId, const std::vector<OutgoingEvent>& events) {
  Json list = Json::array();
  for (const OutgoingEvent& e : events) {
    list.push_back({{"id", e.id}, {"name", e.name}, {"timeMs", e.timeMs}, {"params", e.params}});
  }
  const Response r = request("POST", "/v1/events", Json{{"install", installId}, {"events", list}}.dump(), {});
  if (r.status == 200) return {true, ""};
  return {false, describeFailure(r)};
}

TransportResult HttpTransport::registerToken(const std::string& token) {
  const Response r = request("POST", "/v1/register", Json{{"token", token}}.dump(), {});
  if (r.status == 200) return {true, ""};
  return {false, describeFailure(r)};
}

// The token travels in a header and not in the URL.
MessagesResult HttpTransport::fetchMessages(const std::string& token, int64_t afterSeq) {
  MessagesResult result;
  const Response r =
      request("GET", "/v1/messages?after=" + std::to_string(afterSeq), "", {"Authorization: Bearer " + token});
  if (r.status != 200) {
    result.error = describeFailure(r);
    return result;
  }
  const Json doc = Json::parse(r.body, nullptr, false);
  if (!doc.is_object() || !doc.contains("messages") || !doc["messages"].is_array()) {
    result.error = "the server's messages are not {\"messages\": [...]}";
    return result;
  }
  for (const Json& m : doc["messages"]) {
    // An entry without an integer seq has no place in the order that after= relies on; it is
    // skipped and the rest are kept.
    if (!m.is_object() || !m.contains("seq") || !m["seq"].is_number_integer()) continue;
    ReceivedMessage received;
    received.seq = m["seq"].get<int64_t>();
    received.message.from = m.value("from", "");
    if (const auto data = m.find("data"); data != m.end() && data->is_object()) {
      for (const auto& [k, v] : data->items())
        received.message.data[k] = v.is_string() ? v.get<std::string>() : v.dump();
    }
    result.messages.push_back(std::move(received));
  }
  // An empty list is also a success.
  result.ok = true;
  return result;
}

namespace {
std::unique_ptr<CloudTransport> createTransport(const char* baseUrl, double connectTimeoutSeconds,
                                                double requestTimeoutSeconds) {
  // Only the two timeouts matter to the constructor; the other fields keep their defaults.
  CloudSettings settings;
  settings.connectTimeoutSeconds = connectTimeoutSeconds;
  settings.requestTimeoutSeconds = requestTimeoutSeconds;
  return std::make_unique<HttpTransport>(baseUrl, settings);
}
}  // namespace

const ModuleHeader* httpModuleTable() {
  // Static, so the returned header pointer stays valid after the call.
  static const HttpModule table{.createTransport = createTransport};
  return &table.header;
}

}  // namespace platform
