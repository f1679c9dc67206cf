// Load generator for the cloud server: N simulated installs, each fetching the remote values with
// its ETag, sending event batches, registering its token and polling messages, over libcurl's
// multi interface on one thread. Every batch is sent until the server keeps it (the same ids
// again after a failure, as the game does), so at the end the store must hold exactly the unique
// events sent. Prints one JSON object with the counts and latencies.
#include <CLI/CLI.hpp>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <queue>
#include <string>
#include <vector>

namespace {
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Drives many simulated installs from one thread and reports how the server coped. A queue ordered
// by due time says which install acts next; begin() turns its current step into a curl transfer,
// and finish() reads the outcome, moves the install on and queues it again. An install is
// therefore either queued or in flight, not both, and its state needs no lock. When the load time
// is over, a drain phase resends only batches not yet confirmed, then verify() polls with the
// registered tokens and report() builds the JSON.
struct Options {
  std::string url = "http://127.0.0.1:8080";
  int installs = 1000;
  double seconds = 20;
  double period = 5;
  int batch = 10;
  int connections = 256;
  double drainSeconds = 30;
  int messages = 3;
  std::string run = "load";
  std::vector<double> faults;  // seconds after the start at which the script breaks something
};

// The values index kStepName and Generator::stats_, so the order of the first four must match the
// names. Done has no entry in either and must not reach them.
enum class Step { Register, Config, Events, Messages, Done };
const char* const kStepName[] = {"register", "config", "events", "messages"};
// How long after a fault its requests count as hit by it (a restart, the balancer noticing).
constexpr double kFaultSeconds = 5.0;

struct Install {
  std::string id;
  std::string token;
  std::string etag;
  bool registered = false;
  int64_t nextEvent = 0;
  // Stays set until the server answers 200, so a retry rebuilds the same ids and the store can
  // recognise them.
  int pendingFrom = -1;  // first event number of the batch not yet kept, -1 when none
  int pendingCount = 0;
  int64_t lastSeq = 0;
  int seenMessages = 0;
  Step step = Step::Register;
  int failures = 0;
  bool verified = false;
};

struct Stats {
  std::vector<double> latencyMs;
  std::vector<double> steadyMs;  // those that started away from the faults
  int64_t ok = 0;
  std::map<std::string, int64_t> failures;  // by status (or "transport")
};

// Lives on the heap from begin() to finish() because curl keeps pointers to it and to its body, so
// it must not move or go away while the request runs.
struct Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;
  std::string answer;
  std::string etag;
  std::string retryAfter;
  int install = 0;
  Step step = Step::Config;
  Clock::time_point started;
};

size_t onBody(char* data, size_t size, size_t n, void* user) {
  static_cast<Transfer*>(user)->answer.append(data, size * n);
  // Any other count makes curl abort the transfer with a write error. One answer can arrive in
  // several calls, hence the append.
  return size * n;
}

size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  // curl hands over one header line without a terminating zero, so it is copied before string
  // functions touch it.
  std::string line(data, size * n);
  // Compares the name without regard to case and returns the rest without its line end: for "ETag:
  // abc\r\n" and "etag: " the result is "abc". A line with another name gives an empty string, and
  // the field keeps its value.
  auto value = [&](const char* name) -> std::string {
    const size_t len = std::strlen(name);
    if (line.size() <= len || strncasecmp(line.c_str(), name, len) != 0) return {};
    std::string v = line.substr(len);
    while (!v.empty() && (v.back() == '\r' || v.back() == '\n')) v.pop_back();
    return v;
  };
  if (auto v = value("etag: "); !v.empty()) t->etag = v;
  if (auto v = value("retry-after: "); !v.empty()) t->retryAfter = v;
  return size * n;
}

// Takes the samples by value because it sorts them. The index is p times the count, rounded down:
// 4 samples at 0.50 give index 2, the third smallest. The min keeps p = 1 inside the vector, and
// no samples give 0.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

class Generator {
 public:
  explicit Generator(const Options& o) : o_(o), installs_(size_t(o.installs)) {
    for (int i = 0; i < o.installs; ++i) {
      // Ids and tokens follow from the run prefix and the index alone, so repeating a run with the
      // same prefix sends the same event ids again. Use a new prefix against a store that still
      // holds the old events.
      installs_[size_t(i)].id = o.run + "-" + std::to_string(i);
      char token[64];
      std::snprintf(token, sizeof token, "%s-token-%08d-%016llx", o.run.c_str(), i,
                    static_cast<unsigned long long>(i) * 0x9e3779b97f4a7c15ull);
      installs_[size_t(i)].token = token;
      // First rounds spread over one period, as players arrive.
      due_.push({start_ + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(o.period * double(i) / o.installs)),
                 i});
    }
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS, long(o.connections));
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, long(o.connections));
  }

  // One pass starts what is due, lets curl work, handles finished transfers and sleeps briefly. It
  // ends when the drain has nothing left in flight or queued, or at hardEnd if the server does not
  // recover in time.
  Json run() {
    const auto loadEnd = start_ + seconds(o_.seconds);
    const auto hardEnd = loadEnd + seconds(o_.drainSeconds);
    int messagesSent = 0;
    // Dividing by one more than the count keeps messages off both ends: 3 messages in 20 s are
    // planned for 5, 10 and 15 s. It also avoids a division by zero for 0 messages.
    auto nextMessage = start_ + seconds(o_.seconds / (o_.messages + 1));
    for (;;) {
      const auto now = Clock::now();
      if (now >= hardEnd) break;
      // Set once a pass, so begin() and finish() calls in the same pass agree on the phase.
      loadPhase_ = now < loadEnd;
      if (messagesSent < o_.messages && now >= nextMessage && loadPhase_) {
        // A refused message is not counted and its number is tried again one interval later, so
        // messagesSent is what verify() can expect to find.
        if (sendAdminMessage(messagesSent)) ++messagesSent;
        nextMessage = now + seconds(o_.seconds / (o_.messages + 1));
      }
      // At the connection limit, due installs stay queued and start as soon as transfers finish.
      while (!due_.empty() && due_.top().first <= now && active_ < o_.connections) {
        const int i = due_.top().second;
        due_.pop();
        begin(i);
      }
      // The queue empties during the drain because begin() drops installs that have no pending
      // batch.
      if (!loadPhase_ && active_ == 0 && due_.empty()) break;
      int running = 0;
      curl_multi_perform(multi_, &running);
      while (CURLMsg* m = curl_multi_info_read(multi_, &running)) {
        // The handle and result are passed by value, since the message m points to is no longer
        // valid once finish() removes the handle.
        if (m->msg == CURLMSG_DONE) finish(m->easy_handle, m->data.result);
      }
      int timeout = 5;
      // Sleeps until the next install is due, at most 5 ms: due in 2 ms gives 2, overdue gives 0.
      // At the connection limit the queue is ignored, because an overdue install that cannot start
      // would make the timeout 0 and the loop spin.
      if (!due_.empty() && active_ < o_.connections) {
        timeout = int(std::clamp<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(due_.top().first - Clock::now()).count(), 0, 5));
      }
      curl_multi_poll(multi_, nullptr, 0, timeout, nullptr);
    }
    // Ends the measured time at loadEnd, so seconds in the report leaves out the drain.
    loadEndedAt_ = std::min(Clock::now(), loadEnd);
    return report(messagesSent, verify(messagesSent));
  }

 private:
  static Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  }

  // A separate blocking request, outside the multi handle and the latency figures. Without the key
  // in the environment it returns false, and the run goes on with no messages sent.
  bool sendAdminMessage(int n) {
    const char* key = std::getenv("CROWDRUN_CLOUD_ADMIN_KEY");
    if (!key) return false;
    CURL* c = curl_easy_init();
    const std::string body = Json{{"from", "load"}, {"data", {{"n", std::to_string(n)}}}}.dump();
    const std::string url = o_.url + "/admin/messages";
    curl_slist* h = curl_slist_append(nullptr, ("Authorization: Bearer " + std::string(key)).c_str());
    h = curl_slist_append(h, "Content-Type: application/json");
    std::string answer;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 5000L);
    // Swallows the answer; by default curl would write it to standard output, into the JSON
    // printed there.
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, +[](char*, size_t s, size_t n, void*) { return s * n; });
    long status = 0;
    if (curl_easy_perform(c) == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(h);
    curl_easy_cleanup(c);
    return status == 200;
  }

  // The install's next request; during the drain only unsent events go out.
  void begin(int i) {
    Install& in = installs_[size_t(i)];
    // Returning without a transfer or a new queue entry retires the install for the rest of the
    // run.
    if (!loadPhase_ && in.pendingFrom < 0) return;
    if (!loadPhase_) in.step = Step::Events;
    auto* t = new Transfer;
    t->install = i;
    t->step = in.step;
    t->easy = curl_easy_init();
    std::string path;
    switch (in.step) {
      case Step::Register:
        path = "/v1/register";
        t->body = Json{{"token", in.token}}.dump();
        break;
      case Step::Config:
        path = "/v1/config";
        // Lets the server answer 304 when the values have not changed, which finish() accepts as
        // success for this step.
        if (!in.etag.empty()) t->headers = curl_slist_append(t->headers, ("If-None-Match: " + in.etag).c_str());
        break;
      case Step::Events: {
        // New numbers are handed out only when no batch is waiting. With a batch of 10 the first
        // covers 0 to 9 and the next 10 to 19; a retry skips this block, so uniqueSent_ counts an
        // event once however often it is sent.
        if (in.pendingFrom < 0) {
          in.pendingFrom = int(in.nextEvent);
          in.pendingCount = o_.batch;
          in.nextEvent += o_.batch;
          uniqueSent_ += o_.batch;
        }
        Json list = Json::array();
        // Wall-clock time, since the steady clock used for latencies has no calendar meaning. A
        // retry carries a new time under the old ids.
        const long long nowMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        for (int k = 0; k < in.pendingCount; ++k) {
          list.push_back({{"id", in.id + "-" + std::to_string(in.pendingFrom + k)},
                          {"name", k == 0 ? "login" : "level_end"},
                          {"timeMs", nowMs},
                          {"params", {{"level", std::to_string(k)}}}});
        }
        path = "/v1/events";
        t->body = Json{{"install", in.id}, {"events", list}}.dump();
        break;
      }
      case Step::Messages:
        path = "/v1/messages?after=" + std::to_string(in.lastSeq);
        t->headers = curl_slist_append(t->headers, ("Authorization: Bearer " + in.token).c_str());
        break;
      // Not reached: finish() turns Done back into Config before it queues the install.
      case Step::Done:
        break;
    }
    const std::string url = o_.url + path;
    // curl copies the URL, so the local string may go out of scope; the POST body further down is
    // not copied and therefore lives in the Transfer.
    curl_easy_setopt(t->easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(t->easy, CURLOPT_PRIVATE, t);
    curl_easy_setopt(t->easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(t->easy, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(t->easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(t->easy, CURLOPT_HEADERDATA, t);
    // A request that runs into this limit ends without a usable status and is counted under
    // "transport".
    curl_easy_setopt(t->easy, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(t->easy, CURLOPT_CONNECTTIMEOUT_MS, 2000L);
    curl_easy_setopt(t->easy, CURLOPT_NOSIGNAL, 1L);
    // Setting the body also turns the request into a POST; config and messages leave it empty and
    // stay GET.
    if (!t->body.empty()) {
      t->headers = curl_slist_append(t->headers, "Content-Type: application/json");
      curl_easy_setopt(t->easy, CURLOPT_POSTFIELDS, t->body.c_str());
      curl_easy_setopt(t->easy, CURLOPT_POSTFIELDSIZE, long(t->body.size()));
    }
    if (t->headers) curl_easy_setopt(t->easy, CURLOPT_HTTPHEADER, t->headers);
    t->started = Clock::now();
    curl_multi_add_handle(multi_, t->easy);
    ++active_;
  }

  // Counts the outcome, then either queues the same step again after a wait or moves the install
  // to its next step. Both paths queue the install once and delete the Transfer.
  void finish(CURL* easy, CURLcode code) {
    Transfer* t = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &t);
    long status = 0;
    if (code == CURLE_OK) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t->started).count();
    curl_multi_remove_handle(multi_, easy);
    curl_easy_cleanup(easy);
    // The header list is freed after the handle that used it.
    curl_slist_free_all(t->headers);
    --active_;
    Install& in = installs_[size_t(t->install)];
    Stats& st = stats_[int(t->step)];
    // Latency and request counts cover the load phase only, judged by when the answer arrives.
    // Successes and failures are counted in the drain too.
    if (loadPhase_) {
      ++requests_;
      st.latencyMs.push_back(ms);
      const double at = std::chrono::duration<double>(t->started - start_).count();
      // Goes by the start of the request. A fault at 10 s covers requests begun between 9.5 and 15
      // s; the half second before it catches those still in flight when it strikes.
      const bool nearFault = std::any_of(o_.faults.begin(), o_.faults.end(),
                                         [&](double f) { return at > f - 0.5 && at < f + kFaultSeconds; });
      if (!nearFault) st.steadyMs.push_back(ms);
    }
    const bool ok = status == 200 || (t->step == Step::Config && status == 304);
    if (!ok) {
      const std::string what = code == CURLE_OK ? std::to_string(status) : "transport";
      // Keeps one sample for each step and status, so an outage with thousands of equal failures
      // adds a single line to the report.
      if (++st.failures[what] == 1)
        samples_.push_back(std::string(kStepName[int(t->step)]) + " " + what + ": " +
                           (code == CURLE_OK ? t->answer.substr(0, 160) : curl_easy_strerror(code)));
      ++in.failures;
      // Back off as the game does: a second, doubled up to 8, or what Retry-After says.
      double wait = std::min(8.0, double(1 << std::min(in.failures - 1, 3)));
      // Retry-After can lengthen the wait but not shorten it: after a first failure a value of 3
      // gives 3 s, after a fourth the wait stays 8. Text that is not a number reads as 0 and
      // changes nothing.
      if (!t->retryAfter.empty()) wait = std::max(wait, std::atof(t->retryAfter.c_str()));
      // The step is left as it was, so the next begin() makes the same request.
      due_.push({Clock::now() + seconds(wait), t->install});
      delete t;
      return;
    }
    ++st.ok;
    in.failures = 0;
    switch (t->step) {
      case Step::Register:
        in.registered = true;
        in.step = Step::Config;
        break;
      case Step::Config:
        // An answer without an ETag keeps the one already held.
        if (!t->etag.empty()) in.etag = t->etag;
        in.step = Step::Events;
        break;
      case Step::Events:
        // Reached once per batch, because pendingFrom is cleared next and the following batch gets
        // new numbers.
        acked_ += in.pendingCount;
        in.pendingFrom = -1;
        in.step = Step::Messages;
        break;
      case Step::Messages: {
        const Json doc = Json::parse(t->answer, nullptr, false);
        if (doc.is_object() && doc["messages"].is_array()) {
          for (const Json& m : doc["messages"]) {
            if (m.is_object() && m["seq"].is_number_integer() && m["seq"].get<int64_t>() > in.lastSeq) {
              // Becomes the after value of the next poll, so messages already seen are not asked
              // for again.
              in.lastSeq = m["seq"].get<int64_t>();
              ++in.seenMessages;
            }
          }
        }
        in.step = Step::Done;
        break;
      }
      case Step::Done:
        break;
    }
    if (in.step == Step::Done) {
      // A later round starts at Config, so an install registers successfully once. The period
      // counts from the end of this round, not from its start.
      in.step = Step::Config;
      due_.push({Clock::now() + seconds(o_.period), t->install});
    } else {
      due_.push({Clock::now(), t->install});
    }
    delete t;
  }

  // After the run every registered token must still poll, and see every message sent.
  Json verify(int messagesSent) {
    // polled counts the registered tokens tried, refused those without a 200 after five attempts,
    // and complete those whose list is exactly as long as the number of messages sent. Messages
    // left from an earlier run make the list longer, so start from a store without any.
    int64_t polled = 0, complete = 0, refused = 0;
    for (size_t i = 0; i < installs_.size(); i += 1) {
      Install& in = installs_[i];
      if (!in.registered) continue;
      CURL* c = curl_easy_init();
      const std::string url = o_.url + "/v1/messages?after=0";
      curl_slist* h = curl_slist_append(nullptr, ("Authorization: Bearer " + in.token).c_str());
      std::string answer;
      curl_easy_setopt(c, CURLOPT_URL, url.c_str());
      curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
      curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 5000L);
      curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* u) {
        static_cast<std::string*>(u)->append(d, s * n);
        return s * n;
      });
      curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
      long status = 0;
      // A replica restarting may refuse for a moment; the token must poll within a few tries.
      for (int attempt = 0; attempt < 5 && status != 200; ++attempt) {
        // The callback appends, so what a failed attempt left behind would spoil the JSON of the
        // next one.
        answer.clear();
        status = 0;
        if (curl_easy_perform(c) == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
      }
      curl_slist_free_all(h);
      curl_easy_cleanup(c);
      ++polled;
      if (status != 200) {
        ++refused;
        continue;
      }
      const Json doc = Json::parse(answer, nullptr, false);
      if (doc.is_object() && doc["messages"].is_array() && int(doc["messages"].size()) == messagesSent) ++complete;
    }
    return {{"tokensPolled", polled}, {"tokensRefused", refused}, {"tokensWithEveryMessage", complete}};
  }

  Json report(int messagesSent, const Json& tokens) {
    const double loadSeconds = std::chrono::duration<double>(loadEndedAt_ - start_).count();
    Json kinds = Json::object();
    // Overall percentiles are taken from the pooled samples, since those of the separate steps
    // cannot be combined.
    std::vector<double> all, steady;
    for (int k = 0; k < 4; ++k) {
      const Stats& st = stats_[k];
      all.insert(all.end(), st.latencyMs.begin(), st.latencyMs.end());
      steady.insert(steady.end(), st.steadyMs.begin(), st.steadyMs.end());
      kinds[kStepName[k]] = {{"ok", st.ok},
                             {"failures", st.failures},
                             {"p50ms", percentile(st.latencyMs, 0.50)},
                             {"p99ms", percentile(st.latencyMs, 0.99)},
                             {"steadyP50ms", percentile(st.steadyMs, 0.50)},
                             {"steadyP99ms", percentile(st.steadyMs, 0.99)}};
    }
    int64_t unacked = 0;
    // Sent but not confirmed when the run ended. Together with acked_ this adds up to uniqueSent_.
    // The store may still hold such a batch if only the answer was lost.
    for (const Install& in : installs_) unacked += in.pendingFrom >= 0 ? in.pendingCount : 0;
    return {{"installs", o_.installs},
            {"seconds", loadSeconds},
            {"requests", requests_},
            {"requestsPerSecond", double(requests_) / loadSeconds},
            {"uniqueEventsSent", uniqueSent_},
            {"eventsKept", acked_},
            {"eventsUnacknowledged", unacked},
            {"eventsPerSecond", double(acked_) / loadSeconds},
            {"p50ms", percentile(all, 0.50)},
            {"p99ms", percentile(all, 0.99)},
            {"steadyP50ms", percentile(steady, 0.50)},
            {"steadyP99ms", percentile(steady, 0.99)},
            {"messagesSent", messagesSent},
            {"kinds", kinds},
            {"failureSamples", samples_},
            {"tokens", tokens}};
  }

  Options o_;
  std::vector<Install> installs_;
  using Due = std::pair<Clock::time_point, int>;
  // std::greater puts the earliest time on top, where the default order would give the latest;
  // equal times go by install index.
  std::priority_queue<Due, std::vector<Due>, std::greater<>> due_;
  // Set before the constructor body runs, which already uses it to plan the first rounds.
  Clock::time_point start_ = Clock::now();
  Clock::time_point loadEndedAt_;
  bool loadPhase_ = true;
  CURLM* multi_ = nullptr;
  int active_ = 0;
  int64_t requests_ = 0;
  int64_t uniqueSent_ = 0;
  int64_t acked_ = 0;
  Stats stats_[4];
  std::vector<std::string> samples_;  // the first answer of each kind of failure
};
}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{"Load generator for the cloud server (scripts/cloud-load runs it).", "crowdrun_cloud_load"};
  app.add_option("--url", o.url, "the server or its load balancer (loopback only)")->capture_default_str();
  // The lower bounds here matter to the arithmetic: installs divides the first-round spread, and
  // seconds is the base of the rates.
  app.add_option("--installs", o.installs, "simulated installs")->check(CLI::Range(1, 1000000))->capture_default_str();
  app.add_option("--seconds", o.seconds, "length of the load")->check(CLI::Range(1.0, 3600.0))->capture_default_str();
  app.add_option("--period", o.period, "seconds between an install's rounds (config, events, messages)")
      ->check(CLI::Range(0.01, 3600.0))
      ->capture_default_str();
  app.add_option("--batch", o.batch, "events per batch")->check(CLI::Range(1, 100))->capture_default_str();
  app.add_option("--connections", o.connections, "most requests at once")
      ->check(CLI::Range(1, 4096))
      ->capture_default_str();
  app.add_option("--drain-seconds", o.drainSeconds, "time to send what is still unsent after the load")
      ->check(CLI::Range(0.0, 600.0))
      ->capture_default_str();
  app.add_option("--messages", o.messages, "messages sent through the admin interface during the run")
      ->check(CLI::Range(0, 50))
      ->capture_default_str();
  app.add_option("--run", o.run, "prefix of the install ids")->capture_default_str();
  app.add_option("--faults", o.faults, "seconds after the start of each fault (latencies near them are also given apart)")
      ->delimiter(',');
  // Returns from main by itself on a bad option or a request for help.
  CLI11_PARSE(app, argc, argv);
  if (o.url.rfind("http://127.", 0) != 0 && o.url.rfind("http://localhost", 0) != 0) {
    std::fprintf(stderr, "cloud-load: --url must be a loopback address, not %s\n", o.url.c_str());
    return 2;
  }
  // Has to come before the Generator, whose constructor already creates a curl handle.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  Generator g(o);
  std::cout << g.run().dump() << std::endl;
  return 0;
}
