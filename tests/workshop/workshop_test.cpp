#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "support/Harness.h"
#include "support/Program.h"
#include "workshop/FileLock.h"
#include "workshop/LevelFile.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::testing::runGame;
using platform::testing::TempDir;

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each answer line of a --control run, parsed.
std::vector<json> answers(const std::string& out) {
  std::vector<json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

// The workshop's own answer to a `call`: "" or the refusal; State and WaitMeasure answer the state.
json value(const json& answer) { return answer.value("value", json()); }
json state(const json& answer) { return json::parse(value(answer).get<std::string>()); }

struct ContentCopy {
  TempDir dir{"crowdrun-workshop"};
  fs::path root() const { return dir.path() / "content"; }
  fs::path scene() const { return root() / "scenes" / "Main.json"; }
  ContentCopy() { fs::copy(fs::path(CROWDRUN_SOURCE_DIR) / "content", root(), fs::copy_options::recursive); }
};

const char* const kGate =
    R"({"Door:Door.randomBonuses":false,"Door:Door.leftBonus":{"bonusType":"Add","value":30},"Door:Door.rightBonus":{"bonusType":"Multiply","value":5}})";

// A designer's session, driven headless: pick a level, insert a piece, set its gates, insert
// another and undo it, try a value the piece refuses, measure, save; then the file is read back.
TEST(Workshop, EditsMeasuresAndSavesALevelThatTheGameThenPlays) {
  ContentCopy content;
  const std::string before = readAll(content.scene());
  const std::string script = std::string("step 2\n") +
                             "call Workshop Workshop SelectLevel 3\n"      // 1
                             "call Workshop Workshop SelectPiece 2\n"      // 2
                             "call Workshop Workshop Insert ChunkGates\n"  // 3
                             "call Workshop Workshop SetParameter " +
                             kGate +
                             "\n"                                        // 4
                             "call Workshop Workshop Insert ChunkSaw\n"  // 5
                             "call Workshop Workshop Undo\n"             // 6
                             "call Workshop Workshop SetParameter "
                             R"(Door:Door.rightBonus={"bonusType":"Add","value":0})"
                             "\n"                                           // 7
                             "call Workshop Workshop Insert NoSuchPiece\n"  // 8
                             "call Workshop Workshop Measure 2\n"           // 9
                             "call Workshop Workshop WaitMeasure\n"         // 10
                             "call Workshop Workshop Save\n"                // 11
                             "quit\n";
  const auto run = runGame({"--editor", "--headless", "--control", "--content", content.root().string()}, script);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto a = answers(run.out);
  ASSERT_EQ(a.size(), 13u) << run.out;
  for (int i : {1, 2, 3, 4, 5, 6, 9, 11}) EXPECT_EQ(value(a[size_t(i)]), "") << i << ": " << a[size_t(i)].dump();
  EXPECT_NE(value(a[7]).get<std::string>().find("value must be at least 1"), std::string::npos) << a[7].dump();
  EXPECT_NE(value(a[8]).get<std::string>().find("is not a road piece"), std::string::npos) << a[8].dump();

  const json s = state(a[10]);
  EXPECT_EQ(s["level"], 3);
  ASSERT_EQ(s["pieces"].size(), 7u) << s.dump();
  const json gate = s["pieces"][2];
  EXPECT_EQ(gate["piece"], "ChunkGates");
  EXPECT_EQ(gate["overrides"]["Door:Door.rightBonus"]["value"], 5);
  EXPECT_FALSE(s["canRedo"] == false) << "the undone insert can be redone";
  const json& m = s["measurement"];
  ASSERT_TRUE(m.is_object()) << s.dump();
  EXPECT_EQ(m["level"], 3);
  ASSERT_EQ(m["skills"].size(), 3u);
  for (const auto& k : m["skills"]) EXPECT_EQ(k["runs"], 2) << k.dump();
  EXPECT_EQ(m["pieces"][2], "ChunkGates");

  // The file: one line more, in the third level, everything else as it was; it validates.
  const std::string after = readAll(content.scene());
  EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), std::count(before.begin(), before.end(), '\n') + 1);
  EXPECT_NE(after.find(R"({"piece": "ChunkGates", "overrides": {)"), std::string::npos);
  const auto check = runGame({content.root().string()}, "", {}, CROWDRUN_VALIDATOR);
  EXPECT_EQ(check.exitCode, 0) << check.err;

  // Reloaded, the workshop shows the same level; the game lays it with the gates as set.
  const auto reload = runGame({"--editor", "--headless", "--control", "--content", content.root().string()},
                              "step 2\ncall Workshop Workshop SelectLevel 3\ncall Workshop Workshop State\nquit\n");
  const auto b = answers(reload.out);
  ASSERT_EQ(b.size(), 4u) << reload.out << reload.err;
  EXPECT_EQ(state(b[2])["pieces"], s["pieces"]);
  // The road reads LEVEL when the scene is made, before any control line: the level is chosen
  // on the command line, in a data folder of the test's own.
  const fs::path data = content.root().parent_path() / "data";
  const auto game = runGame({"--headless", "--control", "--scene", "Main", "--start-level", "2", "--data-dir",
                             data.string(), "--content", content.root().string()},
                            "step 3\nget RoadManager/ChunkGates(Clone)/Door Door rightBonus\n"
                            "get RoadManager/ChunkGates(Clone)/Door/GateRight/Label Text3D text\nquit\n");
  const auto g = answers(game.out);
  ASSERT_EQ(g.size(), 4u) << game.out << game.err;
  EXPECT_EQ(g[1]["value"], json::parse(R"({"bonusType":"Multiply","value":5})")) << g[1].dump();
  EXPECT_EQ(g[2]["value"], "x5") << g[2].dump();
}

// A level made from scratch: Play starts it at once in the game scene, edits and all; Escape
// comes back to the workshop on the same level, with the edits kept.
TEST(Workshop, PlaysANewLevelAndEscapeComesBack) {
  ContentCopy content;
  const auto run = runGame({"--editor", "--headless", "--control", "--content", content.root().string()},
                           "step 2\ncall Workshop Workshop AddLevel\ncall Workshop Workshop Insert RoadPlain\n"
                           "call Workshop Workshop Insert ChunkSaw\ncall Workshop Workshop Play\nstep 10\n"
                           "get RoadManager GameObject childCount\nfind RoadManager/ChunkSaw(Clone)\n"
                           "static UIManager gameState\nstore get LEVEL\nkey Escape\nstep 3\n"
                           "call Workshop Workshop State\nquit\n");
  const auto a = answers(run.out);
  ASSERT_EQ(a.size(), 14u) << run.out << run.err;
  EXPECT_EQ(a[5]["scene"], "Main");
  EXPECT_EQ(a[6]["value"], 3) << "two pieces and the finish: " << a[6].dump();
  EXPECT_TRUE(a[7]["ok"]) << a[7].dump();
  EXPECT_EQ(a[8]["value"], "GAME") << "the run has started: " << a[8].dump();
  EXPECT_EQ(a[9]["value"], 30);
  EXPECT_EQ(a[11]["scene"], "Workshop");
  const json s = state(a[12]);
  EXPECT_EQ(s["level"], 31);
  EXPECT_EQ(s["pieces"], json::parse(R"(["RoadPlain", "ChunkSaw"])"));
  EXPECT_TRUE(s["dirty"]);
}

TEST(LevelFile, WritesAnUnchangedFileByteForByteAndAnEditAsOneLine) {
  ContentCopy content;
  game::LevelFile file;
  ASSERT_EQ(file.open(content.scene()), "");
  const std::string text = readAll(content.scene());
  EXPECT_EQ(file.textWith(file.levels()), text);
  auto levels = file.levels();
  levels[0].push_back({"ChunkSpike", {{"SpikeBlock:Spike_Move.patrolDuration", "4.5"}}});
  levels.push_back({});
  const std::string edited = file.textWith(levels);
  EXPECT_NE(edited.find(R"("ChunkGatesMultiply",)"
                        "\n"),
            std::string::npos);
  EXPECT_NE(edited.find(R"({"piece": "ChunkSpike", "overrides": {"SpikeBlock:Spike_Move.patrolDuration": 4.5}})"),
            std::string::npos);
  EXPECT_NE(edited.find(R"("chunks": [])"), std::string::npos);
  EXPECT_EQ(json::parse(edited)["objects"].size(), json::parse(text)["objects"].size());
}

TEST(LevelFile, ASecondWorkshopOnTheSameFileIsRefused) {
  ContentCopy content;
  {
    game::FileLock first, second;
    ASSERT_EQ(first.acquire(content.scene()), "");
    EXPECT_NE(second.acquire(content.scene()).find("is being edited in another workshop"), std::string::npos);
    // Another process is refused the same way, with one line and status 1.
    const auto run = runGame({"--editor", "--headless", "--frames", "1", "--content", content.root().string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("is being edited in another workshop"), std::string::npos) << run.err;
  }
  game::FileLock again;
  EXPECT_EQ(again.acquire(content.scene()), "");
}

}  // namespace
