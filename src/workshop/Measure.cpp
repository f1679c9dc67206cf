/*
 * Plays one level many times in child processes of the game and boils their reports down to
 * figures per skill. start() makes a temporary folder and one Run per skill and seed, fill()
 * launches as many as may run at once, and reap() collects the ended ones and launches more. Each
 * child leaves its report and road profile in its own folder. result() reads them there, so it
 * belongs after the runs have ended and before the job is destroyed, which deletes the folder.
 */
#include "workshop/Measure.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace game {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

struct Run {
  std::string skill;
  int seed = 0;
  fs::path dir;
  int pid = -1;
  bool ended = false;
};

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the mean of the
// middle two: 10, 20, 40, 90 gives 30.
double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// Linear between the closest ranks, as spreadsheets and numpy take a percentile.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  // The position between sorted values: for 10, 20, 30, 40 and p 0.25, at is 0.75, so the result
  // lies three quarters of the way from 10 to 20, which is 17.5. high is capped at the last index,
  // or p 1 would read past the end.
  const double at = p * double(v.size() - 1);
  const size_t low = size_t(at);
  const size_t high = std::min(low + 1, v.size() - 1);
  return v[low] + (v[high] - v[low]) * (at - double(low));
}

int processors() {
#ifndef __EMSCRIPTEN__
  // The affinity mask counts the processors this process may run on, which can be fewer than the
  // machine has. hardware_concurrency() may return 0 when it cannot tell, hence the floor of 1.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

// One row of the --report CSV, by column name.
std::optional<std::vector<std::pair<std::string, std::string>>> readReport(const fs::path& file) {
  std::ifstream in(file);
  std::string header, row;
  if (!std::getline(in, header) || !std::getline(in, row)) return std::nullopt;
  auto split = [](const std::string& line) {
    std::vector<std::string> out;
    std::stringstream s(line);
    for (std::string cell; std::getline(s, cell, ',');) out.push_back(cell);
    return out;
  };
  const auto names = split(header), cells = split(row);
  if (names.size() != cells.size()) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t i = 0; i < names.size(); ++i) out.emplace_back(names[i], cells[i]);
  return out;
}

double cell(const std::vector<std::pair<std::string, std::string>>& row, const std::string& name) {
  for (const auto& [k, v] : row)
    if (k == name) return std::strtod(v.c_str(), nullptr);
  return 0.0;
}

std::string text(const std::vector<std::pair<std::string, std::string>>& row, const std::string& name) {
  for (const auto& [k, v] : row)
    if (k == name) return v;
  return "";
}

}  // namespace

// next is the first run not yet tried. Between calls running + done equals next, since a run that
// is tried is either spawned or counted as done at once.
struct MeasureJob::State {
  MeasureRequest request;
  fs::path work;
  std::vector<Run> runs;
  size_t next = 0;
  int running = 0;
  int done = 0;
  std::chrono::steady_clock::time_point started;
  double wallSeconds = 0.0;

  // The report and road profile paths must agree with the ones result() opens. An empty skill or
  // content folder leaves its option out.
  std::vector<std::string> argsOf(const Run& r) const {
    std::vector<std::string> a = {request.program.string(), "--headless", "--autoplay", "--levels", "1",
                                  "--start-level", std::to_string(request.level), "--seed", std::to_string(r.seed),
                                  "--data-dir", r.dir.string(), "--report", (r.dir / "report.csv").string(),
                                  "--road-profile", (r.dir / "road.json").string()};
    if (!r.skill.empty()) a.insert(a.end(), {"--skill", r.skill});
    if (!request.contentDir.empty()) a.insert(a.end(), {"--content", request.contentDir});
    return a;
  }

  bool launch(Run& r) {
#ifdef __EMSCRIPTEN__
    (void)r;
    return false;
#else
    std::error_code ec;
    fs::create_directories(r.dir, ec);
    const auto args = argsOf(r);
    // argv holds bare pointers into args, so args has to stay alive and unchanged until
    // posix_spawn has returned.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The child gets this process's environment with one change: an ALSOFT_DRIVERS already set is
    // dropped and null put in its place, so that OpenAL Soft plays to no sound device.
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
      if (std::string_view(*e).rfind("ALSOFT_DRIVERS=", 0) != 0) envText.emplace_back(*e);
    envText.emplace_back("ALSOFT_DRIVERS=null");
    // Pointers are taken only once envText is complete, because growing the vector may move the
    // strings.
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The children's stdout goes to /dev/null, so it cannot mix with the table or JSON this
    // process prints. Their stderr ends up in the file err in the run's folder.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string err = (r.dir / "err").string();
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) return false;
    r.pid = pid;
    return true;
#endif
  }

  int jobs() const { return request.jobs > 0 ? request.jobs : processors(); }

  // Launches waiting runs until the limit is reached or none is left. A run that cannot be
  // launched takes no slot and counts as done right away; otherwise done would never reach the
  // total and poll() would never report the end.
  void fill() {
    while (next < runs.size() && running < jobs()) {
      Run& r = runs[next++];
      if (launch(r)) {
        ++running;
      } else {
        r.ended = true;
        ++done;
      }
    }
  }

  // Without block it returns as soon as waitpid has no ended child to hand over; with block it
  // goes on until no run is left. The exit status is not looked at: result() judges a run by the
  // files it left.
  void reap(bool block) {
#ifndef __EMSCRIPTEN__
    while (running > 0) {
      int status = 0;
      const pid_t pid = waitpid(-1, &status, block ? 0 : WNOHANG);
      if (pid <= 0) return;
      for (auto& r : runs) {
        // An ended run keeps its pid, and the system may give that number to a later child, so
        // ended runs are passed over.
        if (r.pid != pid || r.ended) continue;
        r.ended = true;
        --running;
        ++done;
      }
      // Refilling inside the loop keeps running above 0 while runs are waiting, which lets one
      // blocking call see all of them through.
      fill();
    }
#else
    (void)block;
#endif
  }
};

namespace {
// The bot's skills arrive with its --skill option; until then it plays at its one (skilled) level.
constexpr bool kBotHasSkills = true;
}  // namespace

MeasureJob::MeasureJob(MeasureRequest request) : state_(std::make_unique<State>()) {
  state_->request = std::move(request);
  if (!kBotHasSkills) state_->request.skills = {""};
  if (state_->request.program.empty()) {
    std::error_code ec;
    state_->request.program = fs::read_symlink("/proc/self/exe", ec);
  }
}

// Order matters: kill the children still alive, wait for them, then delete the folder, so none
// writes into it during the removal or stays behind as a zombie.
MeasureJob::~MeasureJob() {
#ifndef __EMSCRIPTEN__
  for (auto& r : state_->runs) {
    // kill() with pid -1 would signal every process it may, so a run that was never spawned must
    // be skipped.
    if (r.pid > 0 && !r.ended) kill(r.pid, SIGKILL);
  }
  while (state_->running > 0) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid <= 0) break;
    for (auto& r : state_->runs)
      if (r.pid == pid && !r.ended) r.ended = true, --state_->running;
  }
#endif
  std::error_code ec;
  if (!state_->work.empty()) fs::remove_all(state_->work, ec);
}

std::string MeasureJob::start() {
#ifdef __EMSCRIPTEN__
  return "measuring needs child processes, which the browser has not";
#else
  State& s = *state_;
  if (s.request.runs < 1) return "--runs expects a whole number of at least 1";
  std::error_code ec;
  if (!fs::exists(s.request.program, ec)) return "no program to run the levels with";
  // mkdtemp replaces the six X in place, so pattern holds the real name afterwards. work is set
  // only then, and the destructor deletes nothing while it is empty.
  std::string pattern = (fs::temp_directory_path(ec) / "crowdrun-measure-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return "cannot make a folder for the runs";
  s.work = pattern;
  for (const auto& skill : s.request.skills) {
    // Seeds start from 1 for each skill, so the skills meet the same seeds. Three skills with 10
    // runs make 30 runs, in folders such as novice_3.
    for (int seed = 1; seed <= s.request.runs; ++seed) {
      Run r;
      r.skill = skill;
      r.seed = seed;
      r.dir = s.work / ((skill.empty() ? "default" : skill) + "_" + std::to_string(seed));
      s.runs.push_back(r);
    }
  }
  s.started = std::chrono::steady_clock::now();
  s.fill();
  return "";
#endif
}

bool MeasureJob::poll() {
  state_->reap(false);
  const bool over = state_->done == int(state_->runs.size());
  // The time is taken at the first poll that finds all runs ended; later polls see it set and
  // leave it alone.
  if (over && state_->wallSeconds == 0.0)
    state_->wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - state_->started).count();
  return over;
}

void MeasureJob::wait() {
  state_->reap(true);
  poll();
}

int MeasureJob::runsDone() const { return state_->done; }
int MeasureJob::runsTotal() const { return int(state_->runs.size()); }

Measurement MeasureJob::result() const {
  const State& s = *state_;
  Measurement m;
  m.level = s.request.level + 1;
  m.runs = s.request.runs;
  m.wallSeconds = s.wallSeconds;
  for (const auto& skill : s.request.skills) {
    SkillMeasure k;
    k.skill = skill.empty() ? "expert" : skill;
    std::vector<double> gift, end, seconds, reward;
    std::vector<std::vector<double>> crowd;
    std::vector<double> lost;
    for (const auto& r : s.runs) {
      if (r.skill != skill) continue;
      const auto row = readReport(r.dir / "report.csv");
      std::ifstream profileFile(r.dir / "road.json");
      std::string line;
      std::getline(profileFile, line);
      // With exceptions turned off, parse hands back a discarded value for bad input, including
      // the empty line that a missing file leaves. Such a run only adds to failed.
      const Json profile = Json::parse(line, nullptr, false);
      if (!row || profile.is_discarded() || !profile.is_object()) {
        ++k.failed;
        continue;
      }
      ++k.runs;
      if (text(*row, "result") == "win") ++k.wins;
      gift.push_back(cell(*row, "runners_at_finish"));
      end.push_back(cell(*row, "runners_at_end"));
      seconds.push_back(cell(*row, "seconds"));
      reward.push_back(cell(*row, "coins"));
      k.worstHazard = std::max(k.worstHazard, 100.0 * cell(*row, "worst_hazard_share"));
      if (m.pieces.empty()) m.pieces = profile.value("pieces", std::vector<std::string>{});
      const auto c = profile.value("crowd", std::vector<double>{});
      const auto l = profile.value("lost", std::vector<double>{});
      // Turns the curves of the runs into one list per point of the road: runs with 5, 8 and 7, 6
      // give the lists 5, 7 and 8, 6. A run with a shorter curve adds nothing to the later points.
      if (crowd.size() < c.size()) crowd.resize(c.size());
      for (size_t i = 0; i < c.size(); ++i) crowd[i].push_back(c[i]);
      if (lost.size() < l.size()) lost.resize(l.size(), 0.0);
      for (size_t i = 0; i < l.size(); ++i) lost[i] += l[i];
    }
    k.winRate = k.runs ? 100.0 * k.wins / k.runs : 0.0;
    k.medianAtGift = median(gift);
    k.medianAtEnd = median(end);
    k.medianSeconds = median(seconds);
    k.medianReward = median(reward);
    for (const auto& at : crowd) {
      k.crowdMedian.push_back(median(at));
      k.crowdLow.push_back(percentile(at, 0.25));
      k.crowdHigh.push_back(percentile(at, 0.75));
    }
    // The sum is divided by all runs that reported, so a run without an entry for a piece counts
    // as 0 there.
    for (double& x : lost) x = k.runs ? x / k.runs : 0.0;
    k.lostPerPiece = lost;
    m.skills.push_back(std::move(k));
  }
  return m;
}

std::string measurementText(const Measurement& m) {
  std::string out;
  char line[256];
  std::snprintf(line, sizeof line, "level %d, %d seeds per skill, %.2f s\n", m.level, m.runs, m.wallSeconds);
  out += line;
  out += "| skill | runs | win | worst hazard | crowd at end | seconds | crowd at gift | reward |\n";
  out += "|---|---:|---:|---:|---:|---:|---:|---:|\n";
  for (const auto& k : m.skills) {
    std::snprintf(line, sizeof line, "| %s | %d | %.0f %% | %.0f %% | %.0f | %.1f | %.0f | %.0f |\n", k.skill.c_str(),
                  k.runs, k.winRate, k.worstHazard, k.medianAtEnd, k.medianSeconds, k.medianAtGift, k.medianReward);
    out += line;
  }
  out += "crowd along the road, median (quartiles), at each piece's start, the finish and the end:\n";
  for (const auto& k : m.skills) {
    out += "  " + k.skill + ":";
    for (size_t i = 0; i < k.crowdMedian.size(); ++i) {
      std::snprintf(line, sizeof line, " %.0f (%.0f-%.0f)", k.crowdMedian[i], k.crowdLow[i], k.crowdHigh[i]);
      out += line;
    }
    out += "\n";
  }
  out += "runners lost per piece, mean per run:\n";
  for (size_t i = 0; i < m.pieces.size(); ++i) {
    std::snprintf(line, sizeof line, "  %2zu %-20s", i + 1, m.pieces[i].c_str());
    out += line;
    for (const auto& k : m.skills) {
      std::snprintf(line, sizeof line, " %s %.1f", k.skill.c_str(), i < k.lostPerPiece.size() ? k.lostPerPiece[i] : 0.0);
      out += line;
    }
    out += "\n";
  }
  for (const auto& k : m.skills)
    if (k.failed) out += k.skill + ": " + std::to_string(k.failed) + " runs failed\n";
  return out;
}

std::string measurementJson(const Measurement& m) {
  Json skills = Json::array();
  for (const auto& k : m.skills) {
    skills.push_back({{"skill", k.skill},
                      {"runs", k.runs},
                      {"failed", k.failed},
                      {"wins", k.wins},
                      {"winRate", k.winRate},
                      {"worstHazard", k.worstHazard},
                      {"medianCrowdAtGift", k.medianAtGift},
                      {"medianCrowdAtEnd", k.medianAtEnd},
                      {"medianSeconds", k.medianSeconds},
                      {"medianReward", k.medianReward},
                      {"crowdMedian", k.crowdMedian},
                      {"crowdLow", k.crowdLow},
                      {"crowdHigh", k.crowdHigh},
                      {"lostPerPiece", k.lostPerPiece}});
  }
  return Json{{"level", m.level}, {"runs", m.runs}, {"pieces", m.pieces}, {"skills", skills},
              {"wallSeconds", m.wallSeconds}}
      .dump();
}

namespace {
// from_chars takes no leading space or plus sign and fails on overflow, and the end check refuses
// trailing text: "12" passes, "12x" and "" do not. out may be written even when the result is
// false.
bool wholeAtLeast(const std::string& v, int least, int& out) {
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  return ec == std::errc() && end == v.data() + v.size() && out >= least;
}
}  // namespace

// Exit codes: 2 for arguments it does not accept, 1 when the job could not start or all its runs
// failed, 0 otherwise, even if some runs failed. args must not hold the program's own name, since
// an unknown argument is refused.
std::optional<int> measureLevelCommand(const std::vector<std::string>& args) {
  if (std::find(args.begin(), args.end(), "--measure-level") == args.end()) return std::nullopt;
  // With --editor the workshop opens on the level and measures it there.
  if (std::find(args.begin(), args.end(), "--editor") != args.end()) return std::nullopt;
  constexpr const char* kUsage = "usage: crowdrun --measure-level N [--runs R] [--json] [--content DIR]";
  MeasureRequest request;
  bool json = false;
  int level = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--json") {
      json = true;
    } else if (a == "--measure-level" || a == "--runs") {
      int& target = a == "--runs" ? request.runs : level;
      if (!hasValue || !wholeAtLeast(args[i + 1], 1, target)) {
        std::fprintf(stderr, "crowdrun: %s expects a whole number of at least 1%s%s\"; %s\n", a.c_str(),
                     hasValue ? ", got \"" : "", hasValue ? args[i + 1].c_str() : "", kUsage);
        return 2;
      }
      ++i;
    } else if (a == "--content" && hasValue && !args[i + 1].empty()) {
      request.contentDir = args[++i];
    } else {
      std::fprintf(stderr, "crowdrun: --measure-level does not take \"%s\"; %s\n", a.c_str(), kUsage);
      return 2;
    }
  }
  request.level = level - 1;
  MeasureJob job(request);
  if (auto err = job.start(); !err.empty()) {
    std::fprintf(stderr, "crowdrun: --measure-level: %s\n", err.c_str());
    return 1;
  }
  job.wait();
  const Measurement m = job.result();
  const std::string out = json ? measurementJson(m) + "\n" : measurementText(m);
  std::fwrite(out.data(), 1, out.size(), stdout);
  int failed = 0;
  for (const auto& k : m.skills) failed += k.failed;
  return failed == job.runsTotal() ? 1 : 0;
}

}  // namespace game
