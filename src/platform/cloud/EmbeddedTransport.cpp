/*
 * Answers configuration and message requests from one JSON content file in place of a server. Both
 * fetches go through readJson, which reads and parses the file again on each call, so an edit
 * shows at the next fetch. fetchConfig carries only the time of its last fetch from one call to
 * the next; the caller holds the tag and the message position. checkFile is stricter than the
 * fetches, which pass over unknown keys and malformed message entries.
 */
#include "platform/cloud/EmbeddedTransport.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace platform {

namespace {
using Json = nlohmann::json;

// "" and the parsed file, or the problem.
std::string readJson(const std::filesystem::path& file, Json& out, std::string& raw) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return file.string() + ": cannot be read";
  std::ostringstream text;
  text << in.rdbuf();
  // The raw bytes go back to the caller too, because fetchConfig builds its tag from them.
  raw = text.str();
  try {
    out = Json::parse(raw);
  } catch (const Json::parse_error& e) {
    return file.string() + ": " + e.what();
  }
  if (!out.is_object()) return file.string() + ": expected an object";
  return "";
}

// Text goes out bare, since dump() would wrap it in quotes; the number 5 becomes "5" and true
// becomes "true".
std::string valueText(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }
}  // namespace

std::string EmbeddedTransport::checkFile(const std::filesystem::path& file) {
  Json doc;
  std::string raw;
  if (std::string err = readJson(file, doc, raw); !err.empty()) return err;
  const std::string where = file.string() + ": ";
  for (const auto& [key, value] : doc.items()) {
    if (key == "values") {
      if (!value.is_object()) return where + "\"values\" must be an object";
      for (const auto& [name, v] : value.items()) {
        if (!v.is_string() && !v.is_number() && !v.is_boolean())
          return where + "values." + name + " must be text, a number or a bool";
      }
    } else if (key == "minimumFetchIntervalSeconds") {
      if (!value.is_number() || value.get<double>() < 0)
        return where + "minimumFetchIntervalSeconds must be a number of at least 0";
    } else if (key == "failFetches") {
      if (!value.is_boolean()) return where + "failFetches must be true or false";
    } else if (key == "messages") {
      if (!value.is_array()) return where + "\"messages\" must be a list";
      for (const Json& m : value) {
        if (!m.is_object() || !m.contains("from") || !m["from"].is_string())
          return where + "every message needs a \"from\" text";
      }
    } else {
      // A misspelt key is reported here by name, where the fetches would just ignore it.
      return where + "unknown setting \"" + key + "\"";
    }
  }
  if (!doc.contains("values")) return where + "\"values\" is missing";
  return "";
}

ConfigFetchResult EmbeddedTransport::fetchConfig(const std::string& etag) {
  ConfigFetchResult result;
  Json doc;
  std::string raw;
  if (std::string err = readJson(file_, doc, raw); !err.empty()) {
    result.error = err;
    return result;
  }
  // value() uses the default only when the key is absent; a value of the wrong type throws, and
  // checkFile rejects such a file.
  if (doc.value("failFetches", false)) {
    result.error = "the embedded back end is set to fail fetches";
    return result;
  }
  const auto now = std::chrono::steady_clock::now();
  const double interval = doc.value("minimumFetchIntervalSeconds", 0.0);
  // A zero time point means that no fetch has got past this check yet, so the first one is not
  // throttled.
  if (interval > 0.0 && lastFetch_ != std::chrono::steady_clock::time_point{}) {
    const double since = std::chrono::duration<double>(now - lastFetch_).count();
    if (since < interval) {
      result.kind = ConfigFetchResult::Kind::Throttled;
      // Adding 0.999 before the cut to whole seconds rounds the wait up: with an interval of 10
      // and 3.2 seconds gone, 7.799 becomes 7.
      result.retryAfter = std::chrono::seconds(int64_t(interval - since + 0.999));
      return result;
    }
  }
  // A throttled fetch returns before this line, so asking too early does not push the next chance
  // back.
  lastFetch_ = now;
  // The tag covers the whole file, so a change to the messages or the spacing also counts as a new
  // configuration.
  const std::string tag = std::to_string(std::hash<std::string>{}(raw));
  if (!etag.empty() && etag == tag) {
    result.kind = ConfigFetchResult::Kind::NotModified;
    return result;
  }
  const auto values = doc.find("values");
  if (values == doc.end() || !values->is_object()) {
    result.error = file_.string() + ": \"values\" must be an object";
    return result;
  }
  for (const auto& [key, v] : values->items()) result.values[key] = valueText(v);
  result.kind = ConfigFetchResult::Kind::Values;
  result.etag = tag;
  return result;
}

MessagesResult EmbeddedTransport::fetchMessages(const std::string&, int64_t afterSeq) {
  MessagesResult result;
  Json doc;
  std::string raw;
  if (std::string err = readJson(file_, doc, raw); !err.empty()) {
    result.error = err;
    return result;
  }
  // A readable file without a message list is a success with no messages.
  result.ok = true;
  const auto messages = doc.find("messages");
  if (messages == doc.end() || !messages->is_array()) return result;
  for (size_t i = 0; i < messages->size(); ++i) {
    const Json& m = (*messages)[i];
    // The sequence number is the place in the list, from 1: with three messages and afterSeq 2,
    // only the third is returned, as 3. Skipped entries keep their number, and an insertion
    // renumbers what follows it.
    if (int64_t(i + 1) <= afterSeq || !m.is_object()) continue;
    ReceivedMessage received;
    received.seq = int64_t(i + 1);
    received.message.from = m.value("from", "");
    if (const auto data = m.find("data"); data != m.end() && data->is_object()) {
      for (const auto& [k, v] : data->items()) received.message.data[k] = valueText(v);
    }
    result.messages.push_back(std::move(received));
  }
  return result;
}

}  // namespace platform
