/*
 * Limits requests per key and checks the JSON bodies that clients send. The limiter keeps a map of
 * token buckets behind one mutex, refills a bucket from the time passed when its key is next seen,
 * and sweeps refilled ones out as the map grows. The body checks share two helpers, for text
 * fields and parameter objects, and stop at the first fault, naming its field. Outputs may be
 * partly written by then, so they count only when no error is returned. Secrets are compared
 * through their SHA-256 digests.
 */
#include "Limits.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>

namespace cloud {

int RateLimiter::admit(const std::string& key, Clock::time_point now) {
  if (!enabled()) return 0;
  std::lock_guard lock(mutex_);
  // Sweeping comes before the lookup, since erasing afterwards could invalidate the iterator to
  // this key's bucket. The mutex is already held, and sweep relies on that.
  if (buckets_.size() >= sweepAt_) sweep(now);
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
  Bucket& b = it->second;
  if (!fresh) {
    b.tokens = std::min(burst_, b.tokens + std::chrono::duration<double>(now - b.last).count() * rate_);
    b.last = now;
  }
  if (b.tokens >= 1.0) {
    b.tokens -= 1.0;
    return 0;
  }
  // A refused request costs no tokens. With 0.25 tokens left and a rate of 0.1, 0.75 / 0.1 = 7.5
  // rounds up to 8 seconds. The result is at least 1 because 0 means admitted, and enabled() has
  // ruled out a zero rate.
  return std::max(1, int(std::ceil((1.0 - b.tokens) / rate_)));
}

// A full bucket says nothing a fresh one would not: dropping them bounds the memory that many
// keys (or made-up installs) take.
void RateLimiter::sweep(Clock::time_point now) {
  std::erase_if(buckets_, [&](const auto& entry) {
    return entry.second.tokens + std::chrono::duration<double>(now - entry.second.last).count() * rate_ >= burst_;
  });
  // The threshold follows what survived, so a map full of busy keys is not rescanned on each
  // request: 50,000 left gives 100,000, while 10,000 left gives the floor of 65,536.
  sweepAt_ = std::max<size_t>(1 << 16, buckets_.size() * 2);
}

namespace {

std::optional<FieldError> text(const Json& parent, const char* key, const std::string& field, size_t minLength,
                               size_t maxLength, std::string& out) {
  const auto it = parent.find(key);
  if (it == parent.end() || !it->is_string())
    return FieldError{field, "expected text of " + std::to_string(minLength) + " to " + std::to_string(maxLength) +
                                 " characters"};
  const std::string& s = it->get_ref<const std::string&>();
  if (s.size() < minLength || s.size() > maxLength)
    return FieldError{field, "expected text of " + std::to_string(minLength) + " to " + std::to_string(maxLength) +
                                 " characters, got " + std::to_string(s.size())};
  out = s;
  return std::nullopt;
}

constexpr size_t kMaxParams = 32;
constexpr size_t kMaxKey = 64;
constexpr size_t kMaxValue = 512;

std::optional<FieldError> checkParams(const Json& params, const std::string& field) {
  if (!params.is_object()) return FieldError{field, "expected an object"};
  if (params.size() > kMaxParams) return FieldError{field, "at most " + std::to_string(kMaxParams) + " entries"};
  for (const auto& [key, value] : params.items()) {
    const std::string at = field + "." + key;
    if (key.empty() || key.size() > kMaxKey) return FieldError{at, "names are 1 to 64 characters"};
    // Strings are judged by length, anything else by type, so null, arrays and nested objects are
    // refused.
    if (value.is_string() ? value.get_ref<const std::string&>().size() > kMaxValue
                          : !(value.is_number() || value.is_boolean()))
      return FieldError{at, "expected text of at most 512 characters, a number or a bool"};
  }
  return std::nullopt;
}

}  // namespace

std::optional<FieldError> checkEvents(const Json& body, const BodyLimits& limits, std::string& install,
                                      std::vector<Event>& events) {
  if (!body.is_object()) return FieldError{"body", "expected {\"install\": ..., \"events\": [...]}"};
  if (auto e = text(body, "install", "install", 1, 128, install)) return e;
  const auto list = body.find("events");
  if (list == body.end() || !list->is_array()) return FieldError{"events", "expected an array"};
  if (list->empty()) return FieldError{"events", "expected at least one event"};
  if (list->size() > limits.maxBatch)
    return FieldError{"events", "at most " + std::to_string(limits.maxBatch) + " events a request, got " +
                                    std::to_string(list->size())};
  events.clear();
  events.reserve(list->size());
  for (size_t i = 0; i < list->size(); ++i) {
    const Json& item = (*list)[i];
    const std::string at = "events[" + std::to_string(i) + "]";
    if (!item.is_object()) return FieldError{at, "expected an object"};
    Event e;
    if (auto err = text(item, "id", at + ".id", 1, 160, e.id)) return err;
    if (auto err = text(item, "name", at + ".name", 1, 64, e.name)) return err;
    if (const auto t = item.find("timeMs"); t != item.end()) {
      // Absent is fine and keeps the Event's default, but 1000.0 is refused because it parses as a
      // floating-point number.
      if (!t->is_number_integer()) return FieldError{at + ".timeMs", "expected whole milliseconds since the epoch"};
      e.timeMs = t->get<int64_t>();
    }
    if (const auto p = item.find("params"); p != item.end()) {
      if (auto err = checkParams(*p, at + ".params")) return err;
      e.params = *p;
    }
    events.push_back(std::move(e));
  }
  return std::nullopt;
}

std::optional<FieldError> checkToken(const Json& body, std::string& token) {
  if (!body.is_object()) return FieldError{"body", "expected {\"token\": ...}"};
  return text(body, "token", "token", 16, 4096, token);
}

std::optional<FieldError> checkMessage(const Json& body, std::string& from, Json& data) {
  if (!body.is_object()) return FieldError{"body", "expected {\"from\": ..., \"data\": {...}}"};
  if (auto e = text(body, "from", "from", 1, 128, from)) return e;
  // A missing "data" becomes an empty object, which passes; an explicit null is kept and then
  // refused.
  data = body.value("data", Json::object());
  return checkParams(data, "data");
}

std::string sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  static const char* const hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    // High four bits first, so byte 0xAF becomes "af" and the 32-byte digest 64 characters.
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

bool sameSecret(const std::string& a, const std::string& b) {
  const std::string ha = sha256Hex(a), hb = sha256Hex(b);
  unsigned char diff = 0;
  // Both digests have the same length, so hb[i] stays in range whatever the inputs' lengths.
  // Differences gather in diff without an early exit.
  for (size_t i = 0; i < ha.size(); ++i) diff |= static_cast<unsigned char>(ha[i] ^ hb[i]);
  return diff == 0;
}

}  // namespace cloud
