#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/app/Control.h"
#include "platform/app/Options.h"
#include "platform/core/Random.h"
#include "platform/physics/Colliders.h"
#include "support/Harness.h"

namespace platform {
namespace {

using Json = nlohmann::json;

struct OptionCase {
  std::vector<std::string> args;
  bool valid;
};
// Readable case names in test listings, instead of the struct's bytes.
void PrintTo(const OptionCase& c, std::ostream* os) {
  for (const auto& a : c.args) *os << a << ' ';
}

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, AcceptsGoodValuesAndRejectsBadOnesWithOneLine) {
  std::string error;
  const auto parsed = parseOptions(GetParam().args, error);
  EXPECT_EQ(parsed.has_value(), GetParam().valid) << error;
  if (!GetParam().valid) {
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Options,
    ::testing::Values(OptionCase{{"--headless", "--frames", "10", "--seed", "7", "--scene", "Main"}, true},
                      OptionCase{{"--data-dir", "/tmp/x", "--content", "/tmp/c"}, true},
                      OptionCase{{"--screenshot", "a.png", "--at-frame", "30", "--window", "360x640"}, true},
                      OptionCase{{"--frames", "-1"}, false}, OptionCase{{"--frames"}, false},
                      OptionCase{{"--content"}, false}, OptionCase{{"--seed", "abc"}, false},
                      OptionCase{{"--autoplay"}, false},
                      OptionCase{{"--window", "720"}, false}, OptionCase{{"--scene", "../etc/passwd"}, false},
                      OptionCase{{"--fly"}, false}));

// Options the engine does not know go to the game's parser, which may take a value or refuse it.
TEST(GameOptions, ReachTheGameParserInOrder) {
  std::vector<std::string> seen;
  const GameOptionParser game = [&seen](const std::vector<std::string>& args, size_t& i, std::string& error) {
    if (args[i] == "--bot") return seen.push_back("bot"), true;
    if (args[i] != "--rounds") return false;
    if (++i >= args.size() || args[i] == "0") error = "--rounds expects a count";
    seen.push_back("rounds " + (i < args.size() ? args[i] : std::string()));
    return true;
  };
  std::string error;
  const auto parsed = parseOptions({"--bot", "--seed", "3", "--rounds", "2"}, error, game);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->seed, 3u);
  EXPECT_EQ(seen, (std::vector<std::string>{"bot", "rounds 2"}));
  EXPECT_FALSE(parseOptions({"--rounds", "0"}, error, game));
  EXPECT_EQ(error, "--rounds expects a count");
  error.clear();
  EXPECT_FALSE(parseOptions({"--fly"}, error, game));
  EXPECT_EQ(error, "unknown option \"--fly\"");
}

class ControlTest : public ::testing::Test {
 protected:
  testing::Harness h;
  Control control{h.world, h.store};
  bool quit = false;
  Json send(const std::string& line) { return Json::parse(control.handle(line, quit)); }
};

TEST_F(ControlTest, AnswersQueriesAndReportsErrorsWithoutStopping) {
  h.loadFile(testing::Harness::fixture("core/Sample.json"));
  EXPECT_EQ(send("step 3")["frame"], 3);
  EXPECT_EQ(send("find Arm")["path"], "Spinner/Arm");
  EXPECT_EQ(send("get Spinner/Arm Transform position")["value"], Json::parse("[2.0, 0.0, 0.0]"));
  EXPECT_EQ(send("set Spinner Transform position [0,0,5]")["ok"], true);
  EXPECT_EQ(send("get Spinner/Arm Transform position")["value"], Json::parse("[2.0, 0.0, 5.0]"));
  EXPECT_EQ(send("get Spinner GameObject childCount")["value"], 1);
  EXPECT_EQ(send("set Spinner/Arm GameObject active false")["ok"], true);
  EXPECT_EQ(send("find Arm")["path"], nullptr);
  EXPECT_EQ(send("store set \"Player Name\" \"Ann Lee\"")["ok"], true);
  EXPECT_EQ(send("store get \"Player Name\"")["value"], "Ann Lee");
  for (const char* bad : {"fly", "step x", "touch sideways 1 2", "get Nowhere Transform position", "call Spinner Nope Go",
                          "static Nope FIELD", "\"open"}) {
    const Json answer = send(bad);
    EXPECT_EQ(answer["ok"], false) << bad;
    EXPECT_TRUE(answer.contains("error")) << bad;
  }
  EXPECT_FALSE(quit);
  send("quit");
  EXPECT_TRUE(quit);
}

// A value the field takes but the component cannot (a negative radius) is refused with the
// scene loader's message form, and the collision world never sees it.
TEST_F(ControlTest, SetRunsTheComponentChecksAndKeepsTheOldValue) {
  h.loadFile(testing::Harness::fixture("core/Sample.json"));
  h.find("Spinner")->addComponent<SphereCollider>()->radius = 0.5f;
  h.step(2);
  const Json refused = send("set Spinner SphereCollider radius -1");
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["error"], "Spinner: SphereCollider.radius: radius must not be negative");
  EXPECT_EQ(send("get Spinner SphereCollider radius")["value"], 0.5);
  EXPECT_EQ(send("step 2")["frame"], 4);
  EXPECT_EQ(send("set Spinner SphereCollider radius 2")["value"], 2.0);
}

TEST_F(ControlTest, ClockMovesTheWallClockOnly) {
  EXPECT_EQ(send("clock freeze 1000000")["unix"], 1000000.0);
  EXPECT_EQ(send("clock advance 4.5")["unix"], 1000004.5);
  EXPECT_EQ(send("step 60")["frame"], 60);
  EXPECT_EQ(send("clock now")["unix"], 1000004.5);
  const double before = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_GE(send("clock reset")["unix"].get<double>(), before - 0.01);  // answers in whole milliseconds
  for (const char* bad : {"clock", "clock advance", "clock advance soon", "clock advance nan", "clock freeze"}) {
    EXPECT_EQ(send(bad)["ok"], false) << bad;
  }
}

TEST(Determinism, SameSeedAndInputGiveTheSameRun) {
  auto run = [](uint64_t seed) {
    testing::Harness h(seed);
    h.loadFile(testing::Harness::fixture("core/Sample.json"));
    Control control(h.world, h.store);
    bool quit = false;
    // Scene data does not draw random numbers yet; move objects by draws so the seed shows.
    for (int i = 0; i < 20; ++i) {
      h.find("Spinner")->setLocalPosition({Random::range(-3.0f, 3.0f), 0.0f, float(Random::range(0, 100))});
      control.handle("touch down 100 200", quit);
      control.handle("step 5", quit);
    }
    return Json::parse(control.handle("hash", quit))["hash"].get<std::string>();
  };
  EXPECT_EQ(run(11), run(11));
  EXPECT_NE(run(11), run(12));
}

std::string runProgram(const std::string& args, int& exitCode) {
  const std::string cmd = std::string(CROWDRUN_BINARY) + " " + args + " 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 512> buf{};
  while (pipe && fgets(buf.data(), int(buf.size()), pipe)) out += buf.data();
  const int status = pipe ? pclose(pipe) : -1;
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST(Program, WrongOptionPrintsOneUsageLineAndExitsTwo) {
  int code = 0;
  const std::string out = runProgram("--levels nope", code);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_NE(out.find("usage: crowdrun"), std::string::npos);
}

TEST(Program, CorruptStoreIsMovedAsideAndReported) {
  const auto dir = std::filesystem::temp_directory_path() / "crowdrun_program_corrupt";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "progress.db") << "this is not a database at all, just some words";
  int code = 0;
  const std::string out = runProgram("--headless --frames 2 --scene Main --data-dir " + dir.string(), code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("progress.db"), std::string::npos) << out;
  int moved = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().filename().string().find("corrupt") != std::string::npos) ++moved;
  }
  EXPECT_EQ(moved, 1);
}

TEST(Program, ContentValidatorAcceptsEveryShippedFile) {
  const std::string cmd = std::string(CROWDRUN_VALIDATOR) + " 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 512> buf{};
  while (pipe && fgets(buf.data(), int(buf.size()), pipe)) out += buf.data();
  EXPECT_EQ(pclose(pipe), 0) << out;
}

}  // namespace
}  // namespace platform
