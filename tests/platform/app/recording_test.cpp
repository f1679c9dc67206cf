/*
 * Checks that a recorded run can be saved, loaded and played back to the same end hash. The first
 * tests write a recording through Recorder or by hand and read it with loadRecording, so they
 * cover the format without starting the program. The later ones start the game as a child process
 * with --record or --bug-report, then start another with --replay and compare the hash each
 * prints. The window test makes its recording inside the test process through runApp. Files live
 * in a temporary directory per test, and kHeader supplies the valid first line for the hand-made
 * ones.
 */
#include "platform/app/Recording.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/app/App.h"
#include "platform/app/SdlApp.h"
#include "platform/store/MemoryStore.h"
#include "platform/store/SqliteStore.h"
#include "support/Program.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Reads the bytes untranslated. A file that cannot be opened gives an empty string, so a missing
// file shows up as a failed search in the caller rather than as an error here.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Replaces the whole file. The temporary stream is closed at the end of the statement, so the text
// is on disk before the caller reads it or starts a process that does.
void writeFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The hash a replay prints, and whether it says it is the recorded one.
std::string replayedHash(const testing::ProgramRun& run) {
  // The empty string means that no such line was printed, which includes a replay that ended on
  // another hash. It can never equal a recorded hash of 16 digits, so callers need only one
  // comparison.
  std::smatch m;
  static const std::regex line("replay: [0-9]+ frames, hash ([0-9a-f]{16}): the same as recorded");
  return std::regex_search(run.out, m, line) ? m[1].str() : "";
}

// Uses values that a careless text format would lose: bytes that are not UTF-8, a zero byte,
// floats without a short decimal form, nanosecond clocks too large for a double to hold exactly,
// and a clock that runs backwards.
TEST(RecordingFile, KeepsFramesControlLinesAndTheStoreByteForByte) {
  testing::TempDir dir;
  const auto file = dir.path() / "run.rec";
  MemoryStore store;
  store.setInt("COINS", -7);
  store.setString("DateCheckAds_Win", "2024-03-05 07:09:02 PM");
  // The explicit length keeps the zero byte and what follows: fe, 00 and the four letters make 6.
  // Built from the literal alone, the string would end after its first byte.
  store.setString("odd\xff", std::string("\xfe\x00text", 6));

  InputFrame a;
  a.pointerDown = true;
  // Neither 1e-3f here nor the third used for frame b is exact in binary. They are compared with
  // plain equality below, so the file must carry enough digits to give back the identical float.
  a.pointer = {360.25f, 1e-3f};
  a.keysHeld.set(size_t(Key::Left));
  a.keysPressed.set(size_t(Key::C));
  a.horizontalRaw = -1.0f;
  a.screenSize = {390.0f, 844.0f};
  InputFrame b = a;  // the press is of frame a only; the rest holds
  b.keysPressed.reset();
  b.pointer.x = 1.0f / 3.0f;
  {
    // The inner scope destroys the recorder before the file is loaded, so the reader does not
    // compete with a writer that is still open.
    Recorder recorder;
    ASSERT_EQ(recorder.open(file), "");
    recorder.begin({"--seed", "4", "--scene", "Main"}, true, 1'700'000'000'123'456'789, store);
    recorder.frame(a, 0.0123456789f, 1'700'000'000'200'000'000);
    recorder.control("store set COINS \xff");
    recorder.frame(b, 1.0f / 60.0f, 1'699'999'990'000'000'000);  // the clock moved back
    recorder.end(0x0123456789abcdefull);
  }

  Recording r;
  ASSERT_EQ(loadRecording(file, r), "");
  EXPECT_EQ(r.args, (std::vector<std::string>{"--seed", "4", "--scene", "Main"}));
  EXPECT_TRUE(r.windowed);
  EXPECT_EQ(r.clockNs, 1'700'000'000'123'456'789);
  MemoryStore back;
  // The loaded pairs go into a second store so that both sides can be compared through the same
  // keys() and find() calls, which also catches an extra or a missing key.
  for (const auto& [key, value] : r.store) back.set(key, value);
  EXPECT_EQ(back.keys(), store.keys());
  for (const auto& key : store.keys()) EXPECT_EQ(back.find(key), store.find(key)) << key;

  // Frames and control lines share one sequence, because a command must take effect between the
  // same two frames on replay. Here that gives frame, control, frame, so std::get below throws if
  // the order or a kind is wrong. The size is asserted first since the indexes depend on it.
  ASSERT_EQ(r.entries.size(), 3u);
  const auto& fa = std::get<Recording::Frame>(r.entries[0]);
  const auto& fb = std::get<Recording::Frame>(r.entries[2]);
  EXPECT_EQ(std::get<std::string>(r.entries[1]), "store set COINS \xff");
  EXPECT_EQ(fa.dt, 0.0123456789f);
  EXPECT_EQ(fb.dt, 1.0f / 60.0f);
  EXPECT_EQ(fa.clockNs, 1'700'000'000'200'000'000);
  EXPECT_EQ(fb.clockNs, 1'699'999'990'000'000'000);
  // Frame b differs from a in the pressed key and the pointer's x only, so comparing both shows
  // that a one-frame press does not leak into the next frame and that held values carry over.
  for (const auto& [got, want] : {std::pair{fa.input, a}, std::pair{fb.input, b}}) {
    EXPECT_EQ(got.pointerDown, want.pointerDown);
    EXPECT_EQ(got.pointer, want.pointer);
    EXPECT_EQ(got.keysHeld, want.keysHeld);
    EXPECT_EQ(got.keysPressed, want.keysPressed);
    EXPECT_EQ(got.horizontalRaw, want.horizontalRaw);
    EXPECT_EQ(got.screenSize, want.screenSize);
  }
  EXPECT_TRUE(r.ended);
  // Counts frames, not entries: the control line between them is left out, so three entries give
  // 2.
  EXPECT_EQ(r.endFrames, 2);
  EXPECT_EQ(r.endHash, 0x0123456789abcdefull);
}

// One broken file and a piece of the message it must cause. The text is a std::string, not a C
// string, because the png case contains zero bytes.
struct DamagedCase {
  const char* name;
  std::string text;
  const char* says;
};
// GoogleTest finds this by argument lookup when it prints the parameter. Without it a failure
// would show the raw bytes of the struct instead of the case's name.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

const std::string kHeader = R"({"recording":"crowdrun","format":1,"args":[],"windowed":false,"clock":5,"store":[]})"
                            "\n";

class DamagedRecording : public ::testing::TestWithParam<DamagedCase> {};

// The message goes to the user as a single line, so besides the expected words it must not contain
// a newline, even when the damaged input does.
TEST_P(DamagedRecording, IsRefusedWithOneLineSayingWhere) {
  testing::TempDir dir;
  const auto file = dir.path() / "run.rec";
  writeFile(file, GetParam().text);
  Recording r;
  const std::string error = loadRecording(file, r);
  EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedRecording,
    ::testing::Values(
        DamagedCase{"empty", "", "is not a crowdrun recording"},
        DamagedCase{"png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "is not a crowdrun recording"},
        DamagedCase{"scene", R"({"objects": []})", "is not a crowdrun recording"},
        DamagedCase{"newer", R"({"recording":"crowdrun","format":2})", "recording format 2"},
        DamagedCase{"no store", R"({"recording":"crowdrun","format":1,"args":[],"windowed":false,"clock":5})",
                    "no store"},
        DamagedCase{"bad stored value",
                    R"({"recording":"crowdrun","format":1,"args":[],"windowed":false,"clock":5,)"
                    R"("store":[["COINS",1e40]]})",
                    "stored value of \"COINS\""},
        DamagedCase{"garbage line", kHeader + "{\"dt\":0.016}\n#$%\n", ":3: not JSON"},
        DamagedCase{"cut line", kHeader + "{\"dt\":0.01", ":2: not JSON"},
        DamagedCase{"negative dt", kHeader + "{\"dt\":-1}\n", ":2: a frame's \"dt\" is damaged"},
        DamagedCase{"huge pointer", kHeader + "{\"dt\":0.01,\"p\":[1e300,0]}\n", ":2: a frame's \"p\" is damaged"},
        DamagedCase{"unknown key bits", kHeader + "{\"dt\":0.01,\"k\":99999}\n", ":2: a frame's \"k\" is damaged"},
        DamagedCase{"zero screen", kHeader + "{\"dt\":0.01,\"s\":[0,0]}\n", ":2: a frame's \"s\" is damaged"},
        DamagedCase{"unknown field", kHeader + "{\"dt\":0.01,\"z\":1}\n", "unknown field \"z\""},
        DamagedCase{"bad hex", kHeader + "{\"control\":{\"hex\":\"zz\"}}\n", ":2: a damaged --control line"},
        DamagedCase{"after the end",
                    kHeader + "{\"end\":{\"frames\":0,\"hash\":\"0000000000000000\"}}\n{\"dt\":0.01}\n",
                    ":3: a line after the end"},
        DamagedCase{"short hash", kHeader + "{\"end\":{\"frames\":0,\"hash\":\"12\"}}\n", "damaged end hash"}));

TEST(RecordingFile, AMissingFileCannotBeRead) {
  Recording r;
  EXPECT_NE(loadRecording("/nonexistent/run.rec", r).find("cannot be read"), std::string::npos);
}

// A --control session (touches, keys, set, static, store and clock lines) played back headless.
TEST(Replay, AControlSessionReplaysToTheHashItEndedWith) {
  testing::TempDir dir;
  const auto file = dir.path() / "session.rec";
  // The script mixes lines that change the run with one that only asks, "get Squad". The hash is
  // requested last, after the final step, so it describes the state in which the recording ends.
  const auto run = testing::runGame(
      {"--headless", "--control", "--scene", "Main", "--seed", "3", "--data-dir", (dir.path() / "data").string(),
       "--record", file.string()},
      "store set LEVEL 1\nstep 5\ncall Canvas UIManager SetGame\nstep 60\ntouch down 360 300\nstep 1\n"
      "touch move 600 300\nstep 10\ntouch move 200 300\nstep 10\ntouch up 200 300\nstep 5\n"
      "static ConstanceGame CURRENT_PLAYER 20\nclock advance 3600\nkey C\nstep 40\nstore set COINS 77\n"
      "get Squad Transform position\nstep 20\nhash\nquit\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::smatch m;
  // The control session answers on stdout in JSON, so the hash is searched there. It is the value
  // the replay must reach.
  ASSERT_TRUE(std::regex_search(run.out, m, std::regex("\"hash\":\"([0-9a-f]{16})\""))) << run.out;
  const std::string recorded = readFile(file);
  // Looks into the raw file for a sample of each input kind: pointer press, pointer position, key
  // bits and control lines. A replay could match by luck if an input without effect were dropped;
  // this would still notice.
  for (const char* held : {"\"d\":true", "\"p\":[600.0,300.0]", "\"k\":1", "{\"control\":\"clock advance 3600\"}",
                           "{\"control\":\"static ConstanceGame CURRENT_PLAYER 20\"}"})
    EXPECT_NE(recorded.find(held), std::string::npos) << held;
  EXPECT_EQ(recorded.find("get Squad"), std::string::npos) << "a query was recorded";

  // Only the file is passed. The scene, the seed and the other options have to come from the
  // recording's own arguments.
  const auto replay = testing::runGame({"--replay", file.string()});
  EXPECT_EQ(replay.exitCode, 0) << replay.err;
  EXPECT_EQ(replayedHash(replay), m[1].str()) << replay.out;
  // The replay played on the recorded store, not the player's.
  EXPECT_EQ(SqliteStore::open(dir.path() / "data").value()->getInt("COINS"), 77);
}

TEST(Replay, AnAutoplayRunReplaysAndADifferentEndIsReported) {
  testing::TempDir dir;
  const auto file = dir.path() / "bot.rec";
  const auto run = testing::runGame({"--headless", "--autoplay", "--levels", "1", "--shop", "--seed", "11",
                                     "--data-dir", (dir.path() / "data").string(), "--record", file.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::smatch m;
  // Without --control the hash is reported by the recorder's closing line on stderr, not on stdout
  // as in the control session.
  ASSERT_TRUE(std::regex_search(run.err, m, std::regex("record: [0-9]+ frames, hash ([0-9a-f]{16})"))) << run.err;
  const auto replay = testing::runGame({"--replay", file.string()});
  EXPECT_EQ(replay.exitCode, 0) << replay.err;
  EXPECT_EQ(replayedHash(replay), m[1].str()) << replay.out;

  // The same frames claiming another end: the replay says so and fails.
  std::string text = readFile(file);
  // Swaps 16 digits for 16 zeros, so the file still parses and just the comparison at the end can
  // fail. That separates status 1, a replay with another result, from status 2, a recording that
  // is refused.
  text.replace(text.find(m[1].str()), 16, "0000000000000000");
  writeFile(file, text);
  const auto differs = testing::runGame({"--replay", file.string()});
  EXPECT_EQ(differs.exitCode, 1);
  EXPECT_NE(differs.out.find("NOT the recorded"), std::string::npos) << differs.out;
}

TEST(Replay, ADamagedRecordingOrExtraOptionsGiveOneLineAndStatusTwo) {
  testing::TempDir dir;
  const auto file = dir.path() / "x.rec";
  writeFile(file, kHeader + "{\"dt\":0.016}\n{\"dt\":\n");
  const auto damaged = testing::runGame({"--replay", file.string()});
  EXPECT_EQ(damaged.exitCode, 2);
  // Compares stderr as a whole, so a second line of output would fail the test too. Stdout must
  // stay empty because nothing was played.
  EXPECT_EQ(damaged.err, "crowdrun: --replay: " + file.string() + ":3: not JSON\n");
  EXPECT_EQ(damaged.out, "");
  const auto foreign = testing::runGame({"--replay", (fs::path(CROWDRUN_SOURCE_DIR) / "content/layers.json").string()});
  EXPECT_EQ(foreign.exitCode, 2);
  EXPECT_NE(foreign.err.find("is not a crowdrun recording"), std::string::npos) << foreign.err;
  // The file is still the damaged one from above, yet the complaint expected is about the extra
  // option: the command line is judged ahead of the recording's content.
  const auto extra = testing::runGame({"--replay", file.string(), "--headless"});
  EXPECT_EQ(extra.exitCode, 2);
  EXPECT_NE(extra.err.find("--replay takes the run's options from the recording"), std::string::npos) << extra.err;
  // The header is well formed here; its argument list is what fails, when the recorded options are
  // parsed again.
  writeFile(file, R"({"recording":"crowdrun","format":1,"args":["--fly"],"windowed":false,"clock":5,"store":[]})");
  const auto args = testing::runGame({"--replay", file.string()});
  EXPECT_EQ(args.exitCode, 2);
  EXPECT_NE(args.err.find("its command line does not parse here: unknown option \"--fly\""), std::string::npos)
      << args.err;
}

// A window (SDL's offscreen driver) with real SDL mouse events and measured frame times, then
// the recording played headless in a fresh process.
TEST(Replay, AWindowRunWithSdlMouseEventsReplaysHeadlessToTheSameHash) {
  testing::TempDir dir;
  const auto file = dir.path() / "window.rec";
  // SDL reads this variable when its video part starts, so it has to be set before runApp opens
  // the window.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  std::string error;
  const auto options = parseOptions({"--scene", "Main", "--window", "180x320", "--frames", "150", "--seed", "8",
                                     "--data-dir", (dir.path() / "data").string(), "--record", file.string()},
                                    error);
  ASSERT_TRUE(options) << error;
  AppHooks hooks;
  hooks.firstScene = "Main";
  hooks.windowLoop = runWindowed;
  // The hook captures this counter by reference, which holds because runApp returns before the
  // variable goes out of scope.
  int frame = 0;
  hooks.beforeFrame = [&frame](World&) {
    // The play tap in the middle, then a slide to the right and back, in window coordinates.
    const auto push = [](Uint32 type, int x, int y) {
      // Zeroed first, so that the event fields not set below have defined values.
      SDL_Event e{};
      e.type = type;
      if (type == SDL_MOUSEMOTION) {
        e.motion.x = x, e.motion.y = y, e.motion.state = SDL_BUTTON_LMASK;
      } else {
        e.button.button = SDL_BUTTON_LEFT, e.button.x = x, e.button.y = y;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      }
      SDL_PushEvent(&e);
    };
    ++frame;
    // The press at 20 and release at 22 make the tap. The press at 60 starts the drag: x goes from
    // 92 at frame 61 to 168 at frame 99, then from 170 at frame 100 down to 83 at frame 129, and
    // is released at 80. The remaining 20 of the 150 frames run without input.
    if (frame == 20 || frame == 60) push(SDL_MOUSEBUTTONDOWN, 90, 200);
    if (frame == 22) push(SDL_MOUSEBUTTONUP, 90, 200);
    if (frame > 60 && frame < 100) push(SDL_MOUSEMOTION, 90 + (frame - 60) * 2, 200);
    if (frame >= 100 && frame < 130) push(SDL_MOUSEMOTION, 170 - (frame - 100) * 3, 200);
    if (frame == 130) push(SDL_MOUSEBUTTONUP, 80, 200);
  };
  ASSERT_EQ(runApp(*options, hooks), 0);

  // Confirms that the events and the window size were really recorded. Without this, a run in
  // which no event arrived would replay to the same hash and pass.
  const std::string recorded = readFile(file);
  EXPECT_NE(recorded.find("\"windowed\":true"), std::string::npos);
  EXPECT_NE(recorded.find("\"d\":true"), std::string::npos) << "no press reached the input";
  EXPECT_NE(recorded.find("\"s\":[180.0,320.0]"), std::string::npos) << "the window's frame size is missing";
  Recording r;
  ASSERT_EQ(loadRecording(file, r), "");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.endFrames, 150);
  // Sixteen digits and the terminating zero. The format pads with leading zeros, so a small hash
  // still has the width that replayedHash extracts.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(r.endHash));
  const auto replay = testing::runGame({"--replay", file.string()});
  EXPECT_EQ(replay.exitCode, 0) << replay.err;
  EXPECT_EQ(replayedHash(replay), hex) << replay.out;
}

// --bug-report: the recording, the log, the version and a store copy holding the last writes.
TEST(BugReport, HoldsTheRecordingTheLogTheVersionAndTheStoresLastWrites) {
  testing::TempDir dir;
  const auto report = dir.path() / "report";
  // COINS is written twice, the second time right before quit with no step after it, so a report
  // that copied the store too early would hold 1234.
  const auto run = testing::runGame({"--headless", "--control", "--scene", "Main", "--data-dir",
                                     (dir.path() / "data").string(), "--bug-report", report.string()},
                                    "store set COINS 1234\nstore set LEVEL 3\nstep 5\nstore set COINS 1250\nquit\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string version = readFile(report / "version.txt");
  EXPECT_NE(version.find("crowdrun 0.1.0"), std::string::npos) << version;
  const bool checkout = fs::exists(fs::path(CROWDRUN_SOURCE_DIR) / ".git");
  // In a git checkout the commit must appear as at least 12 hex digits. Elsewhere there may be no
  // commit to name, so just the opening of the phrase is required.
  EXPECT_TRUE(std::regex_search(version, std::regex(checkout ? "\\(commit [0-9a-f]{12}" : "\\(commit ")))
      << "names its commit: " << version;
  EXPECT_NE(readFile(report / "log.txt").find("bug-report: wrote"), std::string::npos) << readFile(report / "log.txt");
  Recording r;
  ASSERT_EQ(loadRecording(report / "recording.jsonl", r), "");
  EXPECT_EQ(r.entries.size(), 8u);  // three store lines and five frames
  // SqliteStore::open takes a directory and the report's copy has another file name, so it is
  // placed under kFileName in a directory of its own before it is opened.
  fs::create_directories(dir.path() / "copy");
  fs::copy_file(report / "progress.db", dir.path() / "copy" / SqliteStore::kFileName);
  const auto copy = SqliteStore::open(dir.path() / "copy").value();
  EXPECT_EQ(copy->getInt("COINS"), 1250);
  EXPECT_EQ(copy->getInt("LEVEL"), 3);

  // The report path names a regular file, so no directory can be created there. The run must end
  // with status 2 and say so.
  const auto unwritable = testing::runGame(
      {"--headless", "--frames", "1", "--bug-report", (fs::path(CROWDRUN_SOURCE_DIR) / "README.md").string()});
  EXPECT_EQ(unwritable.exitCode, 2);
  EXPECT_NE(unwritable.err.find("crowdrun: --bug-report: cannot create"), std::string::npos) << unwritable.err;
}

}  // namespace
}  // namespace platform
