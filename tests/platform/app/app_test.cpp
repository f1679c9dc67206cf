/*
 * Tests the option parser, the line-based control commands, and the built game and content
 * validator as whole programs. The parser and control tests run in process: options go straight to
 * parseOptions, and commands go as text through Control::handle to a harness's world and store,
 * with the JSON reply as the evidence. The program tests start real processes and judge them by
 * exit status, output text, screenshot pixels and the files left in the data folder. Tests that
 * write progress use their own temporary folder, because saved state and the folder lock outlive a
 * single process.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/app/CommandLine.h"
#include "platform/app/Control.h"
#include "platform/app/Options.h"
#include "platform/core/Random.h"
#include "platform/physics/Colliders.h"
#include "platform/ui/Image.h"
#include "support/Harness.h"
#include "support/Program.h"

namespace platform {
namespace {

using Json = nlohmann::json;

// One row of the option table: the arguments as the program would receive them, without the
// program name, and whether parsing should give a result.
struct OptionCase {
  std::vector<std::string> args;
  bool valid;
};
// Readable case names in test listings, instead of the struct's bytes.
void PrintTo(const OptionCase& c, std::ostream* os) {
  for (const auto& a : c.args) *os << a << ' ';
}

class Options : public ::testing::TestWithParam<OptionCase> {};

// The parser's contract has two halves: valid arguments give a value, and refused ones give no
// value plus an error that is not empty and has no line break. The single line matters to the
// program tests below, which count the lines printed after a mistake.
TEST_P(Options, AcceptsGoodValuesAndRejectsBadOnesWithOneLine) {
  std::string error;
  const auto parsed = parseOptions(GetParam().args, error);
  EXPECT_EQ(parsed.has_value(), GetParam().valid) << error;
  if (!GetParam().valid) {
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

// Several rows differ in one detail to pin a rule. A screenshot is accepted with a frame number
// but refused without one, and also refused next to --headless or --control. The --seed and
// --replay clash appears in both orders and in both the spaced and the = form, so the refusal
// cannot depend on which option is read first.
INSTANTIATE_TEST_SUITE_P(
    Table, Options,
    ::testing::Values(OptionCase{{"--headless", "--frames", "10", "--seed", "7", "--scene", "Main"}, true},
                      OptionCase{{"--data-dir", "/tmp/x", "--content", "/tmp/c"}, true},
                      OptionCase{{"--screenshot", "a.png", "--at-frame", "30", "--window", "360x640"}, true},
                      OptionCase{{"--seed=4", "--log-level", "debug"}, true}, OptionCase{{"--verbose"}, true},
                      OptionCase{{"--frames", "-1"}, false}, OptionCase{{"--frames"}, false},
                      OptionCase{{"--content"}, false}, OptionCase{{"--data-dir", ""}, false},
                      OptionCase{{"--seed", "abc"}, false}, OptionCase{{"--autoplay"}, false},
                      OptionCase{{"--window", "720"}, false}, OptionCase{{"--window", "10x10"}, false},
                      OptionCase{{"--scene", "../etc/passwd"}, false}, OptionCase{{"--fly"}, false},
                      OptionCase{{"stray"}, false}, OptionCase{{"--headless", "--screenshot", "a.png"}, false},
                      OptionCase{{"--screenshot", "a.png", "--at-frame", "3", "--control"}, false},
                      // options that mean something only with another
                      OptionCase{{"--screenshot", "a.png"}, false}, OptionCase{{"--at-frame", "3"}, false},
                      OptionCase{{"--draw-every-frame"}, false}, OptionCase{{"--log-level", "loud"}, false},
                      OptionCase{{"--verbose", "--log-level", "info"}, false},
                      OptionCase{{"--record", "a", "--bug-report", "b"}, false},
                      OptionCase{{"--replay", "r.jsonl", "--seed", "2"}, false},
                      OptionCase{{"--seed", "2", "--replay=r.jsonl"}, false}));

// The errors name what would have been right.
TEST(OptionErrors, NameTheValidValues) {
  // Messages are compared whole, so any change of wording in the parser must be repeated here. The
  // rejected value is quoted back in the message; a missing companion option is named instead.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--window", "10x10"}, "--window is at least 64x64, got \"10x10\""},
      {{"--log-level", "loud"}, "--log-level expects debug, info, warning or error, got \"loud\""},
      {{"--at-frame", "0"}, "--at-frame expects a whole number of at least 1, got \"0\""},
      {{"--at-frame", "3"}, "--at-frame requires --screenshot"},
      {{"--fly"}, "unknown option \"--fly\""},
  };
  for (const auto& [args, message] : cases) {
    std::string error;
    EXPECT_FALSE(parseOptions(args, error));
    EXPECT_EQ(error, message);
  }
}

// The game declares its options on the engine's parser: values, checks and the options they need.
TEST(GameOptions, AreDeclaredOnTheSameParser) {
  // These are bound by reference to the options declared in the lambda, so they must outlive each
  // parse. They are not reset between the parses below.
  bool bot = false;
  int rounds = 0;
  // The callback is handed to every parse in this test and declares the game's options on the app
  // it is given, so they share one command line with the engine's own --seed.
  const GameOptionParser game = [&](CLI::App& app) {
    auto* botFlag = app.add_flag("--bot", bot, "play by itself");
    cli::addNumber(app, "--rounds", rounds, 1, "rounds to play")->needs(botFlag);
  };
  std::string error;
  const auto parsed = parseOptions({"--bot", "--seed", "3", "--rounds", "2"}, error, game);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->seed, 3u);
  EXPECT_TRUE(bot);
  EXPECT_EQ(rounds, 2);
  EXPECT_FALSE(parseOptions({"--bot", "--rounds", "0"}, error, game));
  EXPECT_EQ(error, "--rounds expects a whole number of at least 1, got \"0\"");
  // bot is still true from the first parse, yet this is refused: the dependency is judged by the
  // arguments of this call, not by the value of the bound variable.
  EXPECT_FALSE(parseOptions({"--rounds", "2"}, error, game));
  EXPECT_EQ(error, "--rounds requires --bot");
  std::string shown;
  // Asking for help gives no options, like a failure, but leaves error empty and puts the text in
  // shown. A caller has to look at both to tell help from a mistake.
  EXPECT_FALSE(parseOptions({"--help"}, error, game, &shown));
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_NE(shown.find("--rounds N"), std::string::npos) << shown;
}

// control is built from the world and the store inside h, so h has to stay declared before it:
// members are initialised in declaration order and destroyed in reverse.
class ControlTest : public ::testing::Test {
 protected:
  testing::Harness h;
  Control control{h.world, h.store};
  bool quit = false;
  // The parse throws on malformed JSON, so a reply that is not JSON fails the test at once. A quit
  // command shows up in the quit member, which handle takes along with the line.
  Json send(const std::string& line) { return Json::parse(control.handle(line, quit)); }
};

TEST_F(ControlTest, AnswersQueriesAndReportsErrorsWithoutStopping) {
  h.loadFile(testing::Harness::fixture("core/Sample.json"));
  EXPECT_EQ(send("step 3")["frame"], 3);
  EXPECT_EQ(send("find Arm")["path"], "Spinner/Arm");
  EXPECT_EQ(send("get Spinner/Arm Transform position")["value"], Json::parse("[2.0, 0.0, 0.0]"));
  EXPECT_EQ(send("set Spinner Transform position [0,0,5]")["ok"], true);
  // Only the parent was moved, by 5 along z, and the child's answer goes from [2,0,0] to [2,0,5].
  // The position field is therefore the world position, not the offset from the parent.
  EXPECT_EQ(send("get Spinner/Arm Transform position")["value"], Json::parse("[2.0, 0.0, 5.0]"));
  EXPECT_EQ(send("get Spinner GameObject childCount")["value"], 1);
  EXPECT_EQ(send("set Spinner/Arm GameObject active false")["ok"], true);
  // An object made inactive is no longer found by name. The answer then carries a null path.
  EXPECT_EQ(send("find Arm")["path"], nullptr);
  // Double quotes keep a key or value with a space together as one argument.
  EXPECT_EQ(send("store set \"Player Name\" \"Ann Lee\"")["ok"], true);
  EXPECT_EQ(send("store get \"Player Name\"")["value"], "Ann Lee");
  // One line for each kind of mistake: an unknown command, a bad number, a bad touch phase, a
  // missing object, a missing component, an unknown static class and a quote that is never closed.
  for (const char* bad : {"fly", "step x", "touch sideways 1 2", "get Nowhere Transform position",
                          "call Spinner Nope Go", "static Nope FIELD", "\"open"}) {
    const Json answer = send(bad);
    EXPECT_EQ(answer["ok"], false) << bad;
    EXPECT_TRUE(answer.contains("error")) << bad;
  }
  EXPECT_FALSE(quit);
  send("quit");
  EXPECT_TRUE(quit);
}

// Bytes that are not UTF-8, in a command or in a stored value, never break an answer.
TEST_F(ControlTest, AnswersStayOneValidJsonLineWhateverTheBytes) {
  h.loadFile(testing::Harness::fixture("core/Sample.json"));
  // 0xff, 0xfe and the pair c3 28 (a lead byte without its continuation byte) are invalid UTF-8.
  // They are placed as the command itself, as an argument, as a stored value and inside quotes,
  // since a reply may echo any of these.
  for (const std::string line : {"\xff", "find \xc3\x28", "store set NAME \xfe\xff", "store get NAME",
                                 "set Spinner Transform position \xff", "static \xff \xfe", "\"\xff\" x"}) {
    // The raw reply is kept here instead of going through send, because the line break has to be
    // looked for in the text. The parse is told not to throw, so bad JSON becomes a discarded
    // value and the failure can print the reply.
    const std::string reply = control.handle(line, quit);
    EXPECT_EQ(reply.find('\n'), std::string::npos);
    EXPECT_FALSE(Json::parse(reply, nullptr, false).is_discarded()) << reply;
  }
  EXPECT_EQ(h.store.getString("NAME"), "\xfe\xff") << "the stored bytes stay as they were";
}

// A value the field takes but the component cannot (a negative radius) is refused with the
// scene loader's message form, and the collision world never sees it.
TEST_F(ControlTest, SetRunsTheComponentChecksAndKeepsTheOldValue) {
  h.loadFile(testing::Harness::fixture("core/Sample.json"));
  h.find("Spinner")->addComponent<SphereCollider>()->setRadius(0.5f);
  // These two frames count in the same counter that the step command reports, which is why "step
  // 2" further down answers 4.
  h.step(2);
  const Json refused = send("set Spinner SphereCollider radius -1");
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["error"], "Spinner: SphereCollider.radius: radius must not be negative");
  // 0.5 is exact in binary, so the float field compares equal to the JSON number without a
  // tolerance.
  EXPECT_EQ(send("get Spinner SphereCollider radius")["value"], 0.5);
  EXPECT_EQ(send("step 2")["frame"], 4);
  EXPECT_EQ(send("set Spinner SphereCollider radius 2")["value"], 2.0);
}

// Values a field cannot hold are refused as a load refuses them; the field keeps its value.
TEST_F(ControlTest, SetRefusesValuesBeyondTheFieldsType) {
  h.loadFile(testing::Harness::fixture("core/Sample.json"));
  h.find("Spinner")->addComponent<SphereCollider>()->setRadius(0.5f);
  h.find("Spinner")->addComponent<Image>();
  struct Refused {
    const char* command;
    const char* error;
  };
  // The two large radii fail at different points. 1e300 fits a double but is far beyond a float's
  // limit of about 3.4e38, while 1e334 is beyond a double as well and gets the more general
  // message. 99999999999 likewise does not fit a 32-bit integer, whose top is 2147483647.
  const Refused cases[] = {
      {"set Spinner SphereCollider radius 1e300", "expected a number a float can hold"},
      {"set Spinner SphereCollider radius 1e334", "expected a number"},
      {"set Spinner Image color #GGGGGG", "of hexadecimal digits"},
      {"set Spinner Image fillMethod 99", "unknown value 99"},
      {"set Spinner Transform position [1e300,0,0]", "cannot set Transform position"},
      {"static ConstanceGame CURRENT_PLAYER 99999999999", "expected a whole number"},
      {"static UIManager gameState 99", "unknown value 99"},
  };
  for (const Refused& c : cases) {
    const Json answer = send(c.command);
    EXPECT_EQ(answer["ok"], false) << c.command;
    // Reading the error with an empty default makes a reply without one fail this check with the
    // command printed, instead of throwing out of the loop.
    EXPECT_NE(answer.value("error", std::string()).find(c.error), std::string::npos)
        << c.command << ": " << answer.dump();
  }
  EXPECT_EQ(send("get Spinner SphereCollider radius")["value"], 0.5);
  EXPECT_EQ(send("step 2")["frame"], 2);
}

// Freezing at 1000000 and advancing by 4.5 gives 1000004.5, and sixty stepped frames leave that
// figure alone. Game time and the wall clock move separately, so a test can cross hours without
// simulating them.
TEST_F(ControlTest, ClockMovesTheWallClockOnly) {
  EXPECT_EQ(send("clock freeze 1000000")["unix"], 1000000.0);
  EXPECT_EQ(send("clock advance 4.5")["unix"], 1000004.5);
  EXPECT_EQ(send("step 60")["frame"], 60);
  EXPECT_EQ(send("clock now")["unix"], 1000004.5);
  // Read before the reset is sent, so the time in the answer cannot be earlier than this apart
  // from rounding.
  const double before = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_GE(send("clock reset")["unix"].get<double>(), before - 0.01);  // answers in whole milliseconds
  for (const char* bad : {"clock", "clock advance", "clock advance soon", "clock advance nan", "clock freeze"}) {
    EXPECT_EQ(send(bad)["ok"], false) << bad;
  }
}

TEST(Determinism, SameSeedAndInputGiveTheSameRun) {
  // Each run builds a fresh harness from the seed and shares no object with the one before. It
  // plays 20 rounds of 5 frames, 100 in all, and returns the world hash as text.
  auto run = [](uint64_t seed) {
    testing::Harness h(seed);
    h.loadFile(testing::Harness::fixture("core/Sample.json"));
    Control control(h.world, h.store);
    bool quit = false;
    // Scene data does not draw random numbers yet; move objects by draws so the seed shows.
    for (int i = 0; i < 20; ++i) {
      // The two draws sit in a braced list, which C++ evaluates from left to right. As arguments
      // in ordinary parentheses their order would be unspecified, and the same seed could place
      // objects differently between compilers.
      h.find("Spinner")->setLocalPosition({Random::range(-3.0f, 3.0f), 0.0f, float(Random::range(0, 100))});
      control.handle("touch down 100 200", quit);
      control.handle("step 5", quit);
    }
    return Json::parse(control.handle("hash", quit))["hash"].get<std::string>();
  };
  EXPECT_EQ(run(11), run(11));
  EXPECT_NE(run(11), run(12));
}

// Runs the game through the shell and returns standard output and standard error mixed together.
// The arguments are pasted in unquoted, so a value with a space would split. exitCode becomes -1
// when the pipe cannot be opened or the process ends by a signal.
std::string runProgram(const std::string& args, int& exitCode) {
  const std::string cmd = "CROWDRUN_LOG_LEVEL=info " + std::string(CROWDRUN_BINARY) + " " + args + " 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 512> buf{};
  while (pipe && fgets(buf.data(), int(buf.size()), pipe)) out += buf.data();
  const int status = pipe ? pclose(pipe) : -1;
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// A mistake gives the error and the short usage line, status 2; --help and --version answer on
// standard output, status 0.
TEST(Program, MistakesGiveTwoLinesAndHelpAndVersionAnswer) {
  for (const char* args : {"--levels nope", "--levels 3", "--headless --screenshot x.png --at-frame 2",
                           "--control --screenshot x.png --at-frame 2 --scene Main", "--window 10x10"}) {
    int code = 0;
    const std::string out = runProgram(args, code);
    EXPECT_EQ(code, 2) << args;
    // Two line breaks mean the error and the usage line and nothing else. The search below starts
    // with a line break, so the usage text must also begin a line of its own.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    EXPECT_NE(out.find("\nusage: crowdrun [OPTIONS] (crowdrun --help lists them)\n"), std::string::npos) << out;
  }
  // runGame keeps the two output streams apart, which is needed to show that help leaves standard
  // error empty.
  const auto help = testing::runGame({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.err.empty()) << help.err;
  for (const char* part :
       {"Usage: crowdrun [OPTIONS]", "The autoplay bot:\n", "Pictures:\n", "--levels N", "--version"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part << " in\n" << help.out;
  const auto version = testing::runGame({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // A reverse search limited to position 0 is a "starts with" test.
  EXPECT_EQ(version.out.rfind("crowdrun 0.", 0), 0u) << version.out;
  EXPECT_NE(version.out.find("(commit "), std::string::npos) << version.out;
  // Sources unpacked without a .git entry may report an unknown commit, so the stricter check
  // applies only to a checkout.
  if (std::filesystem::exists(std::filesystem::path(CROWDRUN_SOURCE_DIR) / ".git")) {
    EXPECT_EQ(version.out.find("commit unknown"), std::string::npos) << "a git checkout knows its commit";
  }
}

// Level lines and log chatter go to standard error; standard output holds one answer a line.
TEST(Program, ControlModeStandardOutputHoldsOnlyAnswers) {
  testing::TempDir dir;
  // Four input lines must give four answers: the long step, the invalid byte, the store query and
  // quit. The 2400 frames are there for the bot to finish level 1 and so produce a log line during
  // the run.
  const auto run = testing::runGame({"--autoplay", "--control", "--headless", "--data-dir", dir.path().string()},
                                    "step 2400\n\xff\nstore get LEVEL\nquit\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::istringstream lines(run.out);
  int answers = 0;
  for (std::string line; std::getline(lines, line); ++answers) {
    const Json reply = Json::parse(line, nullptr, false);
    ASSERT_TRUE(reply.is_object() && reply.contains("ok")) << line;
  }
  EXPECT_EQ(answers, 4);
  EXPECT_NE(run.err.find("level 1: complete"), std::string::npos) << run.err;
}

// A PNG's pixels as RGBA bytes; empty when it cannot be read.
std::vector<uint8_t> rgbaPixels(const std::filesystem::path& png) {
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load(png.c_str(), &w, &h, &channels, 4);
  std::vector<uint8_t> out;
  if (pixels) out.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
  stbi_image_free(pixels);
  return out;
}

// Shots of the same frame with a usable and an unusable data folder differ where the notice is.
TEST(Program, ProgressThatCannotBeSavedIsShownOnScreen) {
  testing::TempDir dir;
  // A plain file stands where a parent folder is needed, so "file/data" below can never be
  // created. Unlike a removed write permission, this also fails for a privileged user.
  std::ofstream(dir.path() / "file") << "not a folder";
  auto shoot = [&](const std::filesystem::path& dataDir, const std::string& png) {
    const auto run = testing::runGame({"--scene", "MainMenu", "--window", "360x640", "--screenshot",
                                       (dir.path() / png).string(), "--at-frame", "5", "--data-dir", dataDir.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<uint8_t> out = rgbaPixels(dir.path() / png);
    return std::make_pair(run, out);
  };
  // Plain references, not structured bindings: clang 14 cannot capture those in the lambda below.
  const auto savedShot = shoot(dir.path() / "data", "saved.png");
  const auto unsavedShot = shoot(dir.path() / "file" / "data", "unsaved.png");
  const auto& saved = savedShot.first;
  const auto& unsaved = unsavedShot.first;
  const std::vector<uint8_t>& plain = savedShot.second;
  const std::vector<uint8_t>& noticed = unsavedShot.second;
  // These have to stop the test, as differing indexes both vectors without a bounds check and an
  // unreadable shot is empty. A full shot is 360 * 640 * 4 = 921600 bytes.
  ASSERT_EQ(plain.size(), size_t(360 * 640 * 4));
  ASSERT_EQ(noticed.size(), plain.size());
  // Counts differing bytes, not pixels, from the first row up to but not including the last. Rows
  // 250 to 330 cover bytes 360000 to 475200, and one changed pixel can add up to four to the
  // count.
  auto differing = [&](int fromRow, int toRow) {
    int count = 0;
    for (size_t i = size_t(fromRow) * 360 * 4; i < size_t(toRow) * 360 * 4; ++i) count += plain[i] != noticed[i];
    return count;
  };
  EXPECT_GT(differing(250, 330), 2000) << "no notice in the middle of the screen";
  // Exact equality over the top 200 rows relies on two separate runs drawing frame 5 identically,
  // so anything animated there must depend on the frame count and not on real time.
  EXPECT_EQ(differing(0, 200), 0) << "the rest of the screen changed";
  EXPECT_NE(unsaved.err.find("cannot be saved"), std::string::npos) << unsaved.err;
  EXPECT_EQ(saved.err.find("cannot be saved"), std::string::npos) << saved.err;
}

// Saved progress that could not be read is set aside, and the player is told where it went
// instead of finding a fresh game without a word.
TEST(Program, ProgressSetAsideIsShownOnScreen) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "damaged");
  // Plain text under the database's name makes the saved progress unreadable. The "fresh" folder
  // below has no such file and serves as the picture without a notice.
  std::ofstream(dir.path() / "damaged" / "progress.db") << "LEVEL=9 COINS=7340";
  auto shoot = [&](const std::string& data) {
    const std::string png = (dir.path() / (data + ".png")).string();
    const auto run = testing::runGame({"--scene", "MainMenu", "--window", "360x640", "--screenshot", png, "--at-frame",
                                       "5", "--data-dir", (dir.path() / data).string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return rgbaPixels(png);
  };
  const std::vector<uint8_t> plain = shoot("fresh");
  const std::vector<uint8_t> noticed = shoot("damaged");
  ASSERT_EQ(plain.size(), size_t(360 * 640 * 4));
  ASSERT_EQ(noticed.size(), plain.size());
  int differing = 0;
  // The same band of rows as in the test above, 80 rows of 1440 bytes each.
  for (size_t i = size_t(250) * 360 * 4; i < size_t(330) * 360 * 4; ++i) differing += plain[i] != noticed[i];
  EXPECT_GT(differing, 2000) << "no notice in the middle of the screen";
}

// One game per data folder: a second one says so in one line and leaves, touching nothing.
TEST(Program, ASecondGameOnAFolderInUseSaysSoAndLeaves) {
  testing::TempDir dir;
  const std::string data = (dir.path() / "data").string();
  // Runs in the background with many levels to play, so it still holds the folder while the second
  // game starts.
  testing::GameProcess first({"--headless", "--autoplay", "--levels", "100", "--data-dir", data});
  const auto lockFile = dir.path() / "data" / "progress.lock";
  // Waits up to 200 * 50 ms = 10 seconds for the lock file to have content, since its mere
  // existence could be seen before anything is written. The size is asked only once the file
  // exists, because file_size throws for a missing one.
  for (int i = 0; i < 200 && !(std::filesystem::exists(lockFile) && std::filesystem::file_size(lockFile) > 0); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The store command is bait: had the second game opened the folder, COINS would be 1 when the
  // third one reads it.
  const auto second = testing::runGame({"--headless", "--control", "--data-dir", data}, "store set COINS 1\nquit\n");
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.err.find("crowdrun: the data folder " + data + " is in use by another game (process "),
            std::string::npos)
      << second.err;
  EXPECT_EQ(std::count(second.err.begin(), second.err.end(), '\n'), 1) << second.err;
  // SIGKILL cannot be caught, so the first game gets no chance to tidy up. The folder must become
  // free even though its lock file may still be lying there. Waiting for the process comes before
  // the third start, or that one could still meet the lock.
  first.kill(SIGKILL);
  first.wait();
  // Once the first has gone, the folder is free again.
  const auto third = testing::runGame({"--headless", "--control", "--data-dir", data}, "store get COINS\nquit\n");
  EXPECT_EQ(third.exitCode, 0) << third.err;
  // The closing brace is part of the search, so a balance of 10 or 15 would not be mistaken for
  // the 1 that the second game tried to store.
  EXPECT_EQ(third.out.find("\"value\":1}"), std::string::npos) << third.out;
}

// A screenshot run steps the frames before its shot without drawing them; drawing every frame
// must give the same picture and the same world.
TEST(Program, ScreenshotDrawingOnlyItsFrameMatchesDrawingEveryFrame) {
  testing::TempDir dir;
  // Every shot gets a data folder named after its picture, so progress saved by one run cannot
  // change the world of the next.
  auto shoot = [&](const std::string& png, bool everyFrame, int frame = 12) {
    std::vector<std::string> args{"--scene",      "Main",
                                  "--window",     "360x640",
                                  "--screenshot", (dir.path() / png).string(),
                                  "--at-frame",   std::to_string(frame),
                                  "--data-dir",   (dir.path() / ("data-" + png)).string()};
    if (everyFrame) args.push_back("--draw-every-frame");
    const auto run = testing::runGame(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<uint8_t> out = rgbaPixels(dir.path() / png);
    const std::string line = "at frame " + std::to_string(frame) + ", world hash ";
    const size_t at = run.err.find(line);
    // Takes the 16 characters after the log text as the hash, or an empty string when the line is
    // absent. Rewording that log line in the game therefore breaks this lookup.
    return std::make_pair(at == std::string::npos ? std::string() : run.err.substr(at + line.size(), 16), out);
  };
  const auto [fastHash, fast] = shoot("fast.png", false);
  const auto [slowHash, slow] = shoot("slow.png", true);
  ASSERT_EQ(fast.size(), size_t(360 * 640 * 4));
  // Without this, two runs that both failed to log a hash would compare equal as empty strings.
  EXPECT_FALSE(fastHash.empty());
  EXPECT_EQ(fastHash, slowHash);
  EXPECT_TRUE(fast == slow) << "the shot differs from the one drawn after every frame";
  // The scene moves from frame to frame, so a shot of the wrong frame would not match.
  const auto [earlyHash, early] = shoot("early.png", true, 11);
  EXPECT_NE(earlyHash, fastHash);
  EXPECT_FALSE(early == fast);
}

TEST(Program, ASceneNameTooLongForAFileIsAnUnknownScene) {
  int code = 0;
  // 300 characters exceed the usual 255-byte limit for a file name, so looking the scene up can
  // fail with a system error other than "not found". The player should get the ordinary
  // unknown-scene message all the same.
  const std::string out =
      runProgram("--headless --frames 2 --data-dir " + testing::Harness::tempPath("crowdrun_long").string() +
                     " --scene " + std::string(300, 'x'),
                 code);
  EXPECT_EQ(code, 1) << out;
  EXPECT_NE(out.find("unknown scene"), std::string::npos) << out;
  EXPECT_NE(out.find("(the scenes: "), std::string::npos) << "the error lists the scenes: " << out;
  EXPECT_NE(out.find("MainMenu"), std::string::npos) << out;
}

// A content folder is named as it was given.
TEST(Program, AMissingOrEmptyContentFolderIsNamedAsGiven) {
  testing::TempDir empty;
  // The two cases fail at different stages. A path that is not a folder is a command-line mistake
  // with status 2; an empty folder passes that check and fails with status 1 when its first needed
  // file cannot be read.
  const std::pair<std::string, std::pair<int, std::string>> cases[] = {
      {"/nonexistent", {2, "crowdrun: --content \"/nonexistent\" is not a folder"}},
      {empty.path().string(), {1, "error: " + (empty.path() / "layers.json").string() + ": cannot be read"}},
  };
  for (const auto& [folder, expected] : cases) {
    int code = 0;
    const std::string out = runProgram("--headless --frames 2 --content " + folder, code);
    EXPECT_EQ(code, expected.first) << out;
    EXPECT_NE(out.find(expected.second + "\n"), std::string::npos) << out;
  }
}

TEST(Program, CorruptStoreIsMovedAsideAndReported) {
  const auto dir = testing::Harness::tempPath("crowdrun_program_corrupt");
  // The path is fixed and survives between runs, so it is cleared first. A file set aside by an
  // earlier run would push the count below past 1.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "progress.db") << "this is not a database at all, just some words";
  int code = 0;
  const std::string out = runProgram("--headless --frames 2 --scene Main --data-dir " + dir.string(), code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("progress.db"), std::string::npos) << out;
  int moved = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    // Only the file name is searched. The folder's own name contains "corrupt" too, so testing the
    // whole path would count every entry.
    if (e.path().filename().string().find("corrupt") != std::string::npos) ++moved;
  }
  EXPECT_EQ(moved, 1);
}

// Works like runProgram, for the validator and without setting a log level. It too gives -1 when
// there is no normal exit.
std::string runValidator(const std::string& args, int& exitCode) {
  const std::string cmd = std::string(CROWDRUN_VALIDATOR) + " " + args + " 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 512> buf{};
  while (pipe && fgets(buf.data(), int(buf.size()), pipe)) out += buf.data();
  const int status = pipe ? pclose(pipe) : -1;
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST(Program, ContentValidatorAcceptsEveryShippedFile) {
  int code = -1;
  const std::string out = runValidator("", code);
  EXPECT_EQ(code, 0) << out;
}

// Animator files are read only when an animator first plays: a number no float holds there (which
// the game refuses mid-level) is caught before it ships, in one line naming file, place and field.
TEST(Program, ContentValidatorReadsEveryAnimatorFile) {
  testing::TempDir content;
  const auto shipped = std::filesystem::path(CROWDRUN_SOURCE_DIR) / "content";
  // Builds a small content folder from one layers file and one sound animator, so the animator
  // written below is the only thing that can be wrong.
  std::filesystem::copy_file(shipped / "layers.json", content.path() / "layers.json");
  std::filesystem::create_directories(content.path() / "animators");
  std::filesystem::copy_file(shipped / "animators" / "Runner.json", content.path() / "animators" / "Runner.json");
  const auto boss = content.path() / "animators" / "Boss.json";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // validator starts. 1e999 is beyond even a double, whose limit is about 1.8e308, and fails while
  // the JSON is being read.
  std::ofstream(boss) << R"({"parameters": [], "states": [
    {"name": "Idle", "clip": "BossIdle", "loop": true, "length": 2.0},
    {"name": "Die", "clip": "BossDie", "loop": false, "length": 1e999}]})";
  int code = -1;
  std::string out = runValidator(content.path().string(), code);
  EXPECT_EQ(code, 1) << out;
  // 3:65 is the line and column where 1e999 begins, counted from 1 in the text above. Changing the
  // indentation or any earlier word on that line moves the column.
  EXPECT_NE(out.find(boss.string() + ": not valid JSON at 3:65: states[1].length: number overflow parsing '1e999'\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("1 errors"), std::string::npos) << "only the damaged file is reported: " << out;

  // Within a double but beyond a float: the controller's own check.
  std::ofstream(boss) << R"({"parameters": [], "states": [{"name": "Idle", "clip": "BossIdle", "length": 1e300}]})";
  out = runValidator(content.path().string(), code);
  EXPECT_EQ(code, 1) << out;
  EXPECT_NE(out.find(boss.string() + ": states[0].length: must be a number a float can hold\n"), std::string::npos)
      << out;

  // The same file with an ordinary length passes, which shows that the two refusals came from the
  // number and not from something else lacking in the small folder.
  std::ofstream(boss) << R"({"parameters": [], "states": [{"name": "Idle", "clip": "BossIdle", "length": 2.0}]})";
  out = runValidator(content.path().string(), code);
  EXPECT_EQ(code, 0) << out;
}

TEST(Program, ContentValidatorCommandLine) {
  int code = -1;
  std::string out = runValidator("--help", code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.find("Usage: crowdrun_validate [OPTIONS] [CONTENT_DIR]"), std::string::npos) << out;
  out = runValidator("--version", code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.find("(commit "), std::string::npos) << out;
  // Both the folder and the option are wrong here, yet only two lines come out, one error and the
  // usage. Status 2 marks a command-line mistake, as it does for the game, while faults found in
  // the content give 1.
  out = runValidator("/nonexistent --fly", code);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
  EXPECT_NE(out.find("usage: crowdrun_validate"), std::string::npos) << out;
}

}  // namespace
}  // namespace platform
