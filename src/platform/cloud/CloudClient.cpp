/*
 * Queues analytics events, registers for and polls messages, and fetches remote configuration,
 * with transport calls made from worker jobs. A job posts its result to a main-thread queue, where
 * the client's state is updated and tasks and events are raised, so pump() has to be called
 * regularly for anything to progress. Unsent events live in the store as well as in outbox_, which
 * is how they survive a restart. Fetched configuration stays aside until activateAsync makes it
 * visible to getValue.
 */
#include "platform/cloud/CloudClient.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <random>

#include "platform/core/Log.h"
#include "platform/store/Store.h"
#include "platform/time/WallClock.h"

namespace platform {

namespace {
using Json = nlohmann::json;

// These names are what a later run looks up. Renaming one would make existing installs lose their
// id, event counter, message position or queued events.
constexpr const char* kInstallKey = "cloud.install";
constexpr const char* kNextEventKey = "cloud.nextEvent";
constexpr const char* kMessagesAfterKey = "cloud.messagesAfter";
constexpr std::string_view kOutboxPrefix = "cloud.outbox.";
constexpr std::string_view kAnalyticsPrefix = "cloud.analytics.";

// Zero-padded, so the store's byte order is the order of logging.
std::string eventKey(std::string_view prefix, int32_t seq) {
  // An int32_t has at most ten digits, so non-negative numbers get equal widths: 9 becomes
  // 0000000009 and sorts before 0000000010.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%010d", seq);
  return std::string(prefix) + digits;
}

std::string newInstallId() {
  std::random_device device;
  char text[33];
  // Each pass writes eight hex digits and a terminator that the next pass overwrites, so four
  // passes fill 32 characters plus the final null.
  for (int i = 0; i < 4; ++i) std::snprintf(text + 8 * i, 9, "%08x", unsigned(device()));
  return text;
}

// The seed is a parameter so that one text can give two different hashes; messagingToken joins
// such a pair.
uint64_t fnv1a(std::string_view text, uint64_t seed) {
  uint64_t h = seed;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string textOf(const ConfigDefault& value) {
  struct Visitor {
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(int64_t v) const { return std::to_string(v); }
    // Json's dump writes the short form that reads back to the same number, so 0.5 becomes "0.5"
    // where std::to_string would give "0.500000".
    std::string operator()(double v) const { return Json(v).dump(); }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
  };
  return std::visit(Visitor{}, value);
}

int64_t millisSinceEpoch(WallTime t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

std::chrono::steady_clock::duration seconds(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}
}  // namespace

CloudClient::CloudClient(std::unique_ptr<CloudTransport> transport, Store& store, CloudSettings settings,
                         WorkerMode mode)
    : transport_(std::move(transport)), store_(store), settings_(std::move(settings)), worker_(mode) {
  // An empty string is taken to mean that no id has been saved yet. The new id is stored at once,
  // since event ids and the messaging token are both built from it.
  installId_ = store_.getString(kInstallKey);
  if (installId_.empty()) {
    installId_ = newInstallId();
    store_.setString(kInstallKey, installId_);
  }
  // Whatever an earlier run could not send goes first.
  for (const std::string& key : store_.keys()) {
    if (key.starts_with(kOutboxPrefix)) outbox_.push_back(key);
  }
  retryDelay_ = settings_.retrySeconds;
}

CloudClient::~CloudClient() {
  // Aborting comes before stopping the worker, so a job inside a transport call is told to give up
  // first. Jobs capture `this`, so the worker has to be stopped while the members still exist.
  transport_->abort();
  worker_.stop();
  // Results still queued are dropped: unsent events stay in the store for the next launch.
}

// Every job must post exactly one main-thread callback that lowers jobsInFlight_ again, otherwise
// idle() never becomes true. The count is changed outside the worker's jobs, in this call and in
// those callbacks.
void CloudClient::runOnWorker(std::function<void()> job) {
  ++jobsInFlight_;
  worker_.post(std::move(job));
}

bool CloudClient::idle() const { return jobsInFlight_ == 0 && mainThread_.pendingCount() == 0; }

// The status comes straight from the settings, but still travels through the worker and back, so
// the task completes from the main-thread queue like the ones that use the transport.
CloudTask<DependencyStatus> CloudClient::checkAndFixDependenciesAsync() {
  CloudTask<DependencyStatus> task(mainThread_);
  const DependencyStatus status = settings_.dependencyStatus;
  runOnWorker([this, task, status]() mutable {
    mainThread_.post([this, task, status]() mutable {
      --jobsInFlight_;
      task.complete(status);
    });
  });
  return task;
}

// Not a plain getter: the call also marks the app as created.
const std::string& CloudClient::defaultAppName() {
  appCreated_ = true;
  return settings_.appName;
}

void CloudClient::logEvent(std::string_view name, const std::map<std::string, std::string>& params) {
  // The counter and the record are saved in one commit: a crash leaves both or neither.
  const Store::Batch batch(store_);
  const int32_t seq = store_.getInt(kNextEventKey, 1);
  store_.setInt(kNextEventKey, seq + 1);
  // A transport that keeps events locally gets them under the analytics prefix. Those never enter
  // outbox_, and the constructor does not pick them up either, so flushEvents leaves them alone.
  const bool local = transport_->keepsEventsLocally();
  const std::string key = eventKey(local ? kAnalyticsPrefix : kOutboxPrefix, seq);
  // The id is saved inside the record, so a resend, even after a restart, carries the same one.
  const Json record = {{"id", installId_ + "-" + std::to_string(seq)},
                       {"name", name},
                       {"timeMs", millisSinceEpoch(WallClock::now())},
                       {"params", params}};
  store_.setString(key, record.dump());
  if (!local) outbox_.push_back(key);
}

// Sends at most one batch at a time, oldest events first, and waits out the delay set by the last
// failure. Events logged meanwhile join the end of outbox_ and wait for a later batch.
void CloudClient::flushEvents() {
  if (sending_ || outbox_.empty() || std::chrono::steady_clock::now() < nextSend_) return;
  std::vector<std::string> keys;
  std::vector<OutgoingEvent> batch;
  for (const std::string& key : outbox_) {
    // Only readable events count towards the limit, so keys can be longer than batch.
    if (batch.size() >= settings_.eventBatch) break;
    keys.push_back(key);
    // With exceptions turned off, bad or empty text gives a discarded value, which fails the
    // is_object test below.
    const Json record = Json::parse(store_.getString(key), nullptr, false);
    if (!record.is_object() || !record.value("id", Json()).is_string() || !record.value("name", Json()).is_string()) {
      continue;  // unreadable: dropped with the batch's acknowledgement, reported below
    }
    OutgoingEvent event;
    event.id = record["id"].get<std::string>();
    event.name = record["name"].get<std::string>();
    event.timeMs = record.value("timeMs", int64_t(0));
    if (const auto p = record.find("params"); p != record.end() && p->is_object()) {
      for (const auto& [k, v] : p->items()) event.params[k] = v.is_string() ? v.get<std::string>() : v.dump();
    }
    batch.push_back(std::move(event));
  }
  if (batch.size() < keys.size())
    Log::error("cloud: dropped " + std::to_string(keys.size() - batch.size()) + " unreadable queued event(s)");
  sending_ = true;
  runOnWorker([this, install = installId_, keys = std::move(keys), batch = std::move(batch)] {
    // If every record was unreadable there is nothing to post. Treating that as success lets the
    // callback delete those keys, so they cannot block the queue.
    const TransportResult result = batch.empty() ? TransportResult{true, ""} : transport_->postEvents(install, batch);
    mainThread_.post([this, keys, result] {
      --jobsInFlight_;
      sending_ = false;
      if (!result.ok) {
        // Kept in the store; the receiver keeps each event id once, so a resend after an
        // answer that got lost is harmless.
        Log::info("cloud: could not send " + std::to_string(keys.size()) + " event(s): " + result.error);
        nextSend_ = std::chrono::steady_clock::now() + seconds(retryDelay_);
        // The delay doubles with each failure up to the maximum: a base of 5 s gives 5, 10, 20 and
        // so on. A success sets it back to the base.
        retryDelay_ = std::min(retryDelay_ * 2.0, settings_.maxRetrySeconds);
        return;
      }
      retryDelay_ = settings_.retrySeconds;
      for (const std::string& key : keys) store_.deleteKey(key);
      // The sent keys are still the first ones in outbox_, because new events are only appended
      // and sending_ keeps a second batch from starting.
      outbox_.erase(outbox_.begin(), outbox_.begin() + long(keys.size()));
    });
  });
}

// Two 64-bit hashes of the install id, with different seeds, make 32 hex digits. The token is
// derived afresh on each call and stays the same as long as the id does, so it is not stored.
std::string CloudClient::messagingToken() const {
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx",
                static_cast<unsigned long long>(fnv1a(installId_, 1469598103934665603ull)),
                static_cast<unsigned long long>(fnv1a(installId_, 0x9e3779b97f4a7c15ull)));
  return text;
}

void CloudClient::startMessaging() {
  if (tokenRegistered_) {
    // Already registered: a later start hears of the token again.
    mainThread_.post([this] { tokenReceived(this, TokenReceivedArgs{messagingToken()}); });
    return;
  }
  // This flag is what lets pollMessages work at all, and it also makes that method retry a
  // registration that fails.
  wantMessaging_ = true;
  registerInstall();
}

void CloudClient::registerInstall() {
  // Both startMessaging and pollMessages can get here, so a second request is ignored while one is
  // running.
  if (registering_) return;
  registering_ = true;
  runOnWorker([this, token = messagingToken()] {
    const TransportResult result = transport_->registerToken(token);
    mainThread_.post([this, result, token] {
      --jobsInFlight_;
      registering_ = false;
      if (!result.ok) {
        Log::info("cloud: messaging registration failed: " + result.error);
        nextPoll_ = std::chrono::steady_clock::now() + seconds(settings_.messagePollSeconds);
        return;
      }
      tokenRegistered_ = true;
      // Makes polling due at once. pump() runs this callback before pollMessages, so the first
      // fetch can start in the same pump.
      nextPoll_ = std::chrono::steady_clock::now();
      tokenReceived(this, TokenReceivedArgs{token});
    });
  });
}

void CloudClient::pollMessages() {
  const auto now = std::chrono::steady_clock::now();
  if (!wantMessaging_ || polling_ || registering_ || now < nextPoll_) return;
  if (!tokenRegistered_) return registerInstall();
  polling_ = true;
  // Set when the request starts, so a failed fetch also waits a full interval before the next try.
  nextPoll_ = now + seconds(settings_.messagePollSeconds);
  const int64_t after = store_.getInt(kMessagesAfterKey, 0);
  runOnWorker([this, after, token = messagingToken()] {
    MessagesResult result = transport_->fetchMessages(token, after);
    mainThread_.post([this, result = std::move(result)] {
      --jobsInFlight_;
      polling_ = false;
      if (!result.ok) {
        Log::info("cloud: could not fetch messages: " + result.error);
        return;
      }
      for (const ReceivedMessage& m : result.messages) {
        // The saved position is read again for each message because the previous one may have
        // moved it. With 5 saved, an answer of 5, 7, 6 raises only 7.
        if (m.seq <= store_.getInt(kMessagesAfterKey, 0)) continue;
        // Recorded before it is raised: a message is heard at most once.
        store_.setInt(kMessagesAfterKey, int32_t(std::min<int64_t>(m.seq, INT32_MAX)));
        messageReceived(this, MessageReceivedArgs{m.message});
      }
    });
  });
}

CloudTask<NoResult> CloudClient::setDefaultsAsync(const std::vector<std::pair<std::string, ConfigDefault>>& defaults) {
  CloudTask<NoResult> task(mainThread_);
  // Replaces the earlier defaults as a whole instead of merging. If a key occurs twice in the
  // list, the last value wins.
  defaults_.clear();
  for (const auto& [key, value] : defaults) defaults_[key] = value;
  task.complete({});
  return task;
}

CloudTask<NoResult> CloudClient::fetchAsync(std::chrono::seconds cacheExpiration) {
  CloudTask<NoResult> task(mainThread_);
  const WallTime now = WallClock::now();
  // Both fields are tested because a success changes only the status and leaves the old failure
  // reason behind.
  if (info_.lastFetchFailureReason == FetchFailureReason::Throttled && info_.lastFetchStatus == FetchStatus::Failure &&
      now < info_.throttledEndTime) {
    task.fail({});
    return task;
  }
  const bool fresh =
      info_.fetchTime != WallTime{} && cacheExpiration.count() > 0 && now - info_.fetchTime < cacheExpiration;
  // Completes without a request and without marking anything for activation. An expiration of zero
  // never counts as fresh, so it forces a fetch once any throttling has ended.
  if (fresh) {
    info_.lastFetchStatus = FetchStatus::Success;
    task.complete({});
    return task;
  }
  info_.lastFetchStatus = FetchStatus::Pending;
  // The job gets its own copy of the etag, so the worker does not read etag_ while handleFetch may
  // be changing it.
  runOnWorker([this, task, etag = etag_]() mutable {
    ConfigFetchResult result = transport_->fetchConfig(etag);
    mainThread_.post([this, task, result = std::move(result)]() mutable {
      --jobsInFlight_;
      handleFetch(task, std::move(result));
    });
  });
  return task;
}

void CloudClient::handleFetch(CloudTask<NoResult> task, ConfigFetchResult result) {
  using Kind = ConfigFetchResult::Kind;
  const WallTime now = WallClock::now();
  switch (result.kind) {
    case Kind::Values:
      // Values and etag are replaced together, because a later "not modified" answer means that
      // fetched_ still matches etag_.
      fetched_ = {result.values.begin(), result.values.end()};
      etag_ = result.etag;
      [[fallthrough]];
    case Kind::NotModified:
      // Set for an unchanged answer too. activateAsync then compares the maps and reports false if
      // nothing differs from the active values.
      fetchedPending_ = true;
      info_.lastFetchStatus = FetchStatus::Success;
      info_.fetchTime = now;
      task.complete({});
      return;
    case Kind::Throttled:
      info_.lastFetchStatus = FetchStatus::Failure;
      info_.lastFetchFailureReason = FetchFailureReason::Throttled;
      // fetchAsync refuses new requests until this time. The Error case sets no such wait, so the
      // caller may try again straight away.
      info_.throttledEndTime = now + result.retryAfter;
      task.fail({});
      return;
    case Kind::Error:
      Log::info("cloud: fetch failed: " + result.error);
      info_.lastFetchStatus = FetchStatus::Failure;
      info_.lastFetchFailureReason = FetchFailureReason::Error;
      task.fail({});
      return;
  }
}

CloudTask<bool> CloudClient::activateAsync() {
  CloudTask<bool> task(mainThread_);
  // Has to be worked out before active_ is overwritten. With no fetch since the last activation
  // the result is false.
  const bool changed = fetchedPending_ && fetched_ != active_;
  if (fetchedPending_) active_ = fetched_;
  fetchedPending_ = false;
  task.complete(changed);
  return task;
}

// An activated remote value hides a default of the same name, even if its text is empty. Values
// fetched but not yet activated are not consulted, and an unknown key gives a default-constructed
// ConfigValue.
ConfigValue CloudClient::getValue(std::string_view key) const {
  if (const auto it = active_.find(key); it != active_.end()) return {it->second, ValueSource::Remote};
  if (const auto it = defaults_.find(key); it != defaults_.end()) return {textOf(it->second), ValueSource::Default};
  return {};
}

// Results are handled before new work is started, so a finished send or poll clears its flag in
// time for the next one to begin in the same call.
void CloudClient::pump() {
  worker_.runPending();
  mainThread_.runPending();
  flushEvents();
  pollMessages();
}

void FieldHook<CloudTask<NoResult>>::save(const CloudTask<NoResult>& task, Json& out) {
  // Indexed by the numeric value of the task's state, so the order here must follow that enum.
  static const char* const kStates[] = {"pending", "completed", "faulted", "cancelled"};
  out = task.valid() ? Json(kStates[int(task.state())]) : Json(nullptr);
}

}  // namespace platform
