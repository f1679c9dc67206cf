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
  const auto row = scriptRow(script.out, kLevel);
  ASSERT_EQ(row.size(), 6u) << script.out;

  const auto run = runGame({"--measure-level", std::to_string(kLevel), "--runs", std::to_string(kRuns), "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto m = nlohmann::json::parse(run.out);
  EXPECT_EQ(m["level"], kLevel);
  const nlohmann::json* expert = nullptr;
  for (const auto& k : m["skills"])
    if (k["skill"] == "expert") expert = &k;
  ASSERT_NE(expert, nullptr) << run.out;
  const auto& k = *expert;
  EXPECT_EQ(row[1], std::to_string(kRuns));
  EXPECT_EQ(row[2], fixed(k["winRate"], 0) + " %");
  EXPECT_EQ(row[3], fixed(k["medianCrowdAtGift"], 0));
  EXPECT_EQ(row[4], fixed(k["medianCrowdAtEnd"], 0));
  EXPECT_EQ(row[5], fixed(k["medianSeconds"], 1));

  // The road's figures line up with its pieces: a crowd at each start and at the end, a loss per piece.
  const size_t pieces = m["pieces"].size();
  ASSERT_GT(pieces, 1u);
  EXPECT_EQ(m["pieces"].back(), "RoadFinish");
  for (const auto& s : m["skills"]) {
    EXPECT_EQ(s["runs"], kRuns) << s.dump();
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
