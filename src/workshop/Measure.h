#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace game {

// The bot's three players: one who never steers, a new player and a skilled one.
inline const std::vector<std::string>& measuredSkills() {
  static const std::vector<std::string> skills = {"idle", "novice", "expert"};
  return skills;
}

// What to measure: one level played by the bot at each skill on seeds 1..runs, each run a
// headless child process of the game from a fresh data folder, as scripts/measure-levels does.
struct MeasureRequest {
  int level = 0;  // the stored level the runs start from (0 is the first level)
  int runs = 10;
  std::vector<std::string> skills = measuredSkills();
  std::filesystem::path program;  // the game; empty: this program
  std::string contentDir;         // "" for the program's own content
  int jobs = 0;                   // children at once; 0: the processors this process may use
};

struct SkillMeasure {
  std::string skill;
  int runs = 0;    // that reported
  int failed = 0;  // that did not (crashed, no report)
  int wins = 0;
  double winRate = 0.0;  // percent
  double medianAtGift = 0.0, medianAtEnd = 0.0, medianSeconds = 0.0, medianReward = 0.0;
  double worstHazard = 0.0;  // percent: the largest share of the crowd one hazard took, worst run
  // The crowd at each piece's start, at the finish and at the end: median and quartiles.
  std::vector<double> crowdMedian, crowdLow, crowdHigh;
  std::vector<double> lostPerPiece;  // runners lost on each piece, mean per run, finish last
};

struct Measurement {
  int level = 0;
  int runs = 0;
  std::vector<std::string> pieces;  // the road's pieces, the finish last
  std::vector<SkillMeasure> skills;
  double wallSeconds = 0.0;
};

// The runs of one measurement, started at once and reaped as they end; the window polls it
// between frames, the command line waits.
class MeasureJob {
 public:
  explicit MeasureJob(MeasureRequest request);
  ~MeasureJob();
  MeasureJob(const MeasureJob&) = delete;
  MeasureJob& operator=(const MeasureJob&) = delete;

  // Starts the first children; "" or why nothing could start.
  std::string start();
  // Reaps ended children and starts waiting ones; true once every run has ended.
  bool poll();
  // Blocks until every run has ended.
  void wait();
  int runsDone() const;
  int runsTotal() const;
  // Once done: the figures.
  Measurement result() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The figures as a table (the columns of scripts/measure-levels first) or as one JSON object.
std::string measurementText(const Measurement& m);
std::string measurementJson(const Measurement& m);

// `crowdrun --measure-level N [--runs R] [--json] [--content DIR]`: when args ask for it, runs
// the measurement and returns the exit code; otherwise nullopt.
std::optional<int> measureLevelCommand(const std::vector<std::string>& args);

}  // namespace game
