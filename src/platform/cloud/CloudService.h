#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/cloud/CloudTask.h"
#include "platform/core/Delegate.h"

namespace platform {

// Whether the service libraries can run on this device.
enum class DependencyStatus {
  Available,
  Disabled,
  Invalid,
  Missing,
  PermissionDenied,
  UpdateRequired,
  Updating,
  Other
};
std::string_view dependencyStatusName(DependencyStatus status);
bool parseDependencyStatus(std::string_view name, DependencyStatus& out);

enum class FetchStatus { Success, Failure, Pending, NoFetchYet };
enum class FetchFailureReason { Invalid, Throttled, Error };

using WallTime = std::chrono::system_clock::time_point;
// Local time in the invariant culture's general form, "MM/dd/yyyy HH:mm:ss".
std::string formatLocalTime(WallTime time);

struct ConfigInfo {
  FetchStatus lastFetchStatus = FetchStatus::NoFetchYet;
  FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
  WallTime throttledEndTime{};
  WallTime fetchTime{};  // of the last successful fetch; the epoch when there was none
};

// A default for a remote setting, or a value the server sent.
using ConfigDefault = std::variant<std::string, int64_t, double, bool>;

enum class ValueSource { Static, Default, Remote };

// A remote setting as text; read as the type the caller asks for. Text that is not a number
// reads as 0, and bools follow the usual words ("true", "1", "yes", "on").
struct ConfigValue {
  std::string text;
  ValueSource source = ValueSource::Static;

  const std::string& stringValue() const { return text; }
  int64_t longValue() const;
  double doubleValue() const;
  bool booleanValue() const;
};

struct TokenReceivedArgs {
  std::string token;
};
struct CloudMessage {
  std::string from;  // the sender's identifier
  std::map<std::string, std::string> data;
};
struct MessageReceivedArgs {
  CloudMessage message;
};

// The predefined analytics event for a player signing in.
inline constexpr const char* kEventLogin = "login";

// The cloud back end as the game sees it: dependency check, default app instance, analytics,
// messaging and remote configuration. Every call and callback is on the main thread; the work
// behind the asynchronous calls runs elsewhere and never holds up a frame.
class CloudService {
 public:
  virtual ~CloudService() = default;

  virtual CloudTask<DependencyStatus> checkAndFixDependenciesAsync() = 0;
  // The default app instance, created by the first call.
  virtual const std::string& defaultAppName() = 0;
  virtual bool hasDefaultApp() const = 0;

  // Analytics: the event is kept until the back end has it, across launches.
  virtual void logEvent(std::string_view name, const std::map<std::string, std::string>& params = {}) = 0;

  // Messaging: subscribe, then start. Starting registers this install (the token event follows,
  // also on a later start) and polls for messages; messages are never raised before a start.
  Delegate<const void*, const TokenReceivedArgs&> tokenReceived;
  Delegate<const void*, const MessageReceivedArgs&> messageReceived;
  virtual void startMessaging() = 0;

  // Remote configuration.
  virtual CloudTask<NoResult> setDefaultsAsync(const std::vector<std::pair<std::string, ConfigDefault>>& defaults) = 0;
  // A fetch younger than cacheExpiration is served from the cache; zero always asks the server.
  virtual CloudTask<NoResult> fetchAsync(std::chrono::seconds cacheExpiration) = 0;
  virtual CloudTask<bool> activateAsync() = 0;
  virtual ConfigInfo info() const = 0;
  virtual ConfigValue getValue(std::string_view key) const = 0;

  // Runs what the back end finished since the last call; once per frame, main thread.
  virtual void pump() = 0;
  // A short description of the back end for the log ("embedded", "http://...").
  virtual std::string describe() const = 0;
};

}  // namespace platform
