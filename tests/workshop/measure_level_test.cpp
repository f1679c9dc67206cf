#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "support/Program.h"

namespace {

using platform::testing::runGame;

// The row of one level in the script's table, split into its cells.
std::vector<std::string> scriptRow(const std::string& table, int level) {
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| " + std::to_string(level) + " |", 0) != 0) continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    for (std::string c; std::getline(row, c, '|');) {
      c.erase(0, c.find_first_not_of(' '));
      c.erase(c.find_last_not_of(' ') + 1);
      cells.push_back(c);
    }
    return cells;
  }
  return {};
}

std::string fixed(double v, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

TEST(MeasureLevel, GivesTheScriptsFiguresForTheSameSeeds) {
  constexpr int kLevel = 2, kRuns = 3;
  const auto script = runGame({std::to_string(kLevel), std::to_string(kRuns), "4"}, "",
                              {std::string("CROWDRUN=") + CROWDRUN_BINARY},
                              std::string(CROWDRUN_SOURCE_DIR) + "/scripts/measure-levels");
  ASSERT_EQ(script.exitCode, 0) << script.err;
  // level, the win rate of each skill, the worst hazard of each, the crowd at the end of each,
  // the last skill's seconds.
  const auto row = scriptRow(script.out, kLevel);
  ASSERT_EQ(row.size(), 11u) << script.out;

  const auto run = runGame({"--measure-level", std::to_string(kLevel), "--runs", std::to_string(kRuns), "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto m = nlohmann::json::parse(run.out);
  EXPECT_EQ(m["level"], kLevel);
  const auto& skills = m["skills"];
  ASSERT_EQ(skills.size(), 3u) << run.out;
  for (size_t i = 0; i < 3; ++i) {
    const auto& k = skills[i];
    EXPECT_EQ(k["skill"], std::vector<std::string>({"idle", "novice", "expert"})[i]);
    EXPECT_EQ(k["runs"], kRuns) << k.dump();
    EXPECT_EQ(row[1 + i], fixed(k["winRate"], 0) + " %") << k["skill"];
    EXPECT_EQ(row[4 + i], fixed(k["worstHazard"], 0) + " %") << k["skill"];
    EXPECT_EQ(row[7 + i], fixed(k["medianCrowdAtEnd"], 0)) << k["skill"];
  }
  EXPECT_EQ(row[10], fixed(skills[2]["medianSeconds"], 1));

  // The road's figures line up with its pieces: a crowd at each start and at the end, a loss per piece.
  const size_t pieces = m["pieces"].size();
  ASSERT_GT(pieces, 1u);
  EXPECT_EQ(m["pieces"].back(), "RoadFinish");
  for (const auto& s : skills) {
    EXPECT_EQ(s["crowdMedian"].size(), pieces + 1);
    EXPECT_EQ(s["lostPerPiece"].size(), pieces);
    EXPECT_EQ(s["crowdMedian"].back(), s["medianCrowdAtEnd"]);
    EXPECT_EQ(s["crowdMedian"].front(), 1);  // one runner stands at the start
  }
}

TEST(MeasureLevel, RefusesWrongValuesWithOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"--measure-level", "0"}, "--measure-level expects a whole number of at least 1"},
      {{"--measure-level"}, "--measure-level expects a whole number"},
      {{"--measure-level", "1", "--runs", "x"}, "--runs expects a whole number of at least 1, got \"x\""},
      {{"--measure-level", "1", "--headless"}, "does not take \"--headless\""},
  };
  for (const auto& c : cases) {
    const auto run = runGame(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

}  // namespace
