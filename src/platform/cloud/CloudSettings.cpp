/*
 * Turns the optional settings file into a CloudSettings, then builds the client those settings
 * describe. Loading edits a copy and hands it over after the last check, so a rejected file leaves
 * the caller's settings as they were. Problems travel as text, with "" meaning success. The url
 * that results decides which transport the client is given to own.
 */
#include <nlohmann/json.hpp>

#include <fstream>

#include "platform/cloud/CloudClient.h"
#include "platform/cloud/EmbeddedTransport.h"
#include "platform/cloud/HttpTransport.h"
#include "platform/core/Log.h"

namespace platform {

namespace {
using Json = nlohmann::json;

// An absent key leaves out untouched, so the value already there serves as the default. The
// minimum itself is accepted.
std::string readNumber(const Json& doc, const char* key, double min, double& out) {
  if (!doc.contains(key)) return "";
  if (!doc[key].is_number() || doc[key].get<double>() < min)
    return std::string(key) + " must be a number of at least " + Json(min).dump();
  out = doc[key].get<double>();
  return "";
}
}  // namespace

// hostStart doubles as the scheme test, 0 meaning neither prefix matched. The match is
// case-sensitive. With https and three slashes, hostStart is 8 and the character there is '/', so
// the host counts as missing.
Result<> checkCloudUrl(const std::string& url) {
  const bool http = url.rfind("http://", 0) == 0;
  const bool https = url.rfind("https://", 0) == 0;
  const size_t hostStart = http ? 7 : https ? 8 : 0;
  if (hostStart == 0) return Error{"expects an http:// or https:// URL, got \"" + url + "\""};
  if (url.size() == hostStart || url[hostStart] == '/') return Error{"the URL \"" + url + "\" names no host"};
  // Read as unsigned, the bytes of non-ASCII text are 0x80 or more and are refused too; as signed
  // chars they could compare as negative.
  for (unsigned char c : url) {
    if (c <= ' ' || c >= 0x7f) return Error{"the URL \"" + url + "\" holds a space or control character"};
  }
  return {};
}

std::string loadCloudSettings(const std::filesystem::path& file, CloudSettings& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "";  // no file: the defaults
  Json doc;
  try {
    doc = Json::parse(in);
  } catch (const Json::parse_error& e) {
    return file.string() + ": " + e.what();
  }
  if (!doc.is_object()) return file.string() + ": expected an object";
  static const std::vector<std::string> known = {"url",
                                                 "appName",
                                                 "dependencyStatus",
                                                 "eventBatch",
                                                 "retrySeconds",
                                                 "maxRetrySeconds",
                                                 "messagePollSeconds",
                                                 "connectTimeoutSeconds",
                                                 "requestTimeoutSeconds"};
  // An unknown key fails the whole load, so a misspelt setting is reported instead of quietly
  // keeping its default. A new setting has to be added to the list above as well.
  for (const auto& [key, value] : doc.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end())
      return file.string() + ": unknown setting \"" + key + "\"";
  }
  // Keys the file omits keep what the caller put in out, including remoteConfigFile, which has no
  // key here.
  CloudSettings s = out;
  auto fail = [&](const std::string& problem) { return file.string() + ": " + problem; };
  if (doc.contains("url")) {
    if (!doc["url"].is_string()) return fail("url must be text");
    s.url = doc["url"].get<std::string>();
    // An empty url is valid and selects the embedded back end, so it skips the check.
    if (!s.url.empty())
      if (const auto checked = checkCloudUrl(s.url); !checked) return fail("url " + checked.error());
  }
  if (doc.contains("appName")) {
    if (!doc["appName"].is_string()) return fail("appName must be text");
    s.appName = doc["appName"].get<std::string>();
  }
  if (doc.contains("dependencyStatus")) {
    if (!doc["dependencyStatus"].is_string() ||
        !parseDependencyStatus(doc["dependencyStatus"].get<std::string>(), s.dependencyStatus)) {
      return fail("dependencyStatus must be Available or one of the Unavailable... names");
    }
  }
  // readNumber writes doubles, so the integer batch size takes a detour through one.
  double batch = double(s.eventBatch);
  for (auto [key, min, target] :
       {std::tuple{"eventBatch", 1.0, &batch}, std::tuple{"retrySeconds", 0.0, &s.retrySeconds},
        std::tuple{"maxRetrySeconds", 0.0, &s.maxRetrySeconds},
        std::tuple{"messagePollSeconds", 0.0, &s.messagePollSeconds},
        std::tuple{"connectTimeoutSeconds", 0.1, &s.connectTimeoutSeconds},
        std::tuple{"requestTimeoutSeconds", 0.1, &s.requestTimeoutSeconds}}) {
    if (std::string err = readNumber(doc, key, min, *target); !err.empty()) return fail(err);
  }
  // The conversion drops fractions: 2.7 becomes 2. The minimum of 1.0 keeps the result from
  // reaching 0.
  s.eventBatch = size_t(batch);
  out = std::move(s);
  return "";
}

// A failed module load is logged and leaves transport null, which leads to the same embedded
// fallback as an empty url.
std::unique_ptr<CloudClient> makeCloudClient(Store& store, const CloudSettings& settings) {
  std::unique_ptr<CloudTransport> transport;
  if (!settings.url.empty()) {
    if (const auto http = loadModuleTable<HttpModule>("http")) {
      transport = (*http)->createTransport(settings.url.c_str(), settings.connectTimeoutSeconds,
                                           settings.requestTimeoutSeconds);
    } else {
      Log::error("cloud: " + http.error() + "; the embedded back end serves");
    }
  }
  if (!transport) transport = std::make_unique<EmbeddedTransport>(settings.remoteConfigFile);
  return std::make_unique<CloudClient>(std::move(transport), store, settings);
}

}  // namespace platform
