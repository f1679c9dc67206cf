#pragma once
// What the server accepts from clients it cannot trust: request rates per install and the shape
// of every body, field by field.
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "Store.h"

namespace cloud {

// A token bucket per key (an install, a token's hash, a peer): `rate` requests a second on
// average, bursts of `burst`. Each replica keeps its own buckets.
class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  RateLimiter(double rate, double burst) : rate_(rate), burst_(burst) {}
  // 0 when admitted, else the seconds until one more request would be.
  int admit(const std::string& key, Clock::time_point now = Clock::now());
  bool enabled() const { return rate_ > 0.0; }

 private:
  struct Bucket {
    double tokens;
    Clock::time_point last;
  };
  void sweep(Clock::time_point now);

  double rate_;
  double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  size_t sweepAt_ = 1 << 16;
};

struct BodyLimits {
  size_t maxBatch = 100;
};

// The body's fault, naming the field ("events[2].id"), or nothing when it is sound.
struct FieldError {
  std::string field;
  std::string problem;
};

std::optional<FieldError> checkEvents(const Json& body, const BodyLimits& limits, std::string& install,
                                      std::vector<Event>& events);
std::optional<FieldError> checkToken(const Json& body, std::string& token);
std::optional<FieldError> checkMessage(const Json& body, std::string& from, Json& data);

std::string sha256Hex(const std::string& text);
// Compares without a timing difference that would tell how much of a key was right.
bool sameSecret(const std::string& a, const std::string& b);

}  // namespace cloud
