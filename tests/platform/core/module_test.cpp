// The back-end modules as the built program loads them: from its own folder only, once a run
// needs them, with one line and the fallback (or a failed run where there is none) when a
// module is missing, broken, foreign or stale.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/Program.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::TempDir;

// Canonical, since the last test looks for it inside the absolute paths of the objects the program
// lists. It throws when the program is absent.
const fs::path kBuildDir = fs::canonical(fs::path(CROWDRUN_BINARY)).parent_path();

std::vector<std::string> linesWith(const std::string& text, const std::string& fragment) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(fragment) != std::string::npos) out.push_back(line);
  return out;
}

// A folder of its own holding the program (a hard link, else a copy) and the modules a case
// puts there, so the program finds exactly those beside itself.
class ProgramFolder {
 public:
  // A hard link is a name of equal standing, so nothing leads from it back to the build folder as
  // a symbolic link would; the real modules there stay out of reach.
  ProgramFolder() { link(CROWDRUN_BINARY, "crowdrun"); }
  fs::path program() const { return dir_.path() / "crowdrun"; }
  // The built module of that kind, under the file name of `as`.
  void module(const std::string& kind, const std::string& as = "") {
    // For example, module("sound", "window") puts the sound module down as crowdrun_window.so, a
    // real library of the wrong kind.
    link(kBuildDir / ("crowdrun_" + kind + ".so"), "crowdrun_" + (as.empty() ? kind : as) + ".so");
  }
  void link(const fs::path& from, const std::string& name) {
    std::error_code ec;
    fs::create_hard_link(from, dir_.path() / name, ec);
    // Hard links cannot cross file systems, so a temporary folder on another one gets a copy. The
    // copy sets ec anew, so the check below judges the last attempt.
    if (ec) fs::copy_file(from, dir_.path() / name, ec);
    // A failed ASSERT leaves this function alone, not the calling test, which goes on with the
    // file absent.
    ASSERT_FALSE(ec) << from << ": " << ec.message();
  }
  // The temporary stream closes at the end of the statement, so the text is written out before the
  // program starts.
  void write(const std::string& name, const std::string& text) { std::ofstream(dir_.path() / name) << text; }

 private:
  TempDir dir_{"crowdrun-modules"};
};

// One broken set-up and what the run must say and return. place fills the folder before the
// launch, module and reason make up the expected line, and an empty fallback means nothing further
// is looked for.
struct ModuleCase {
  const char* name;
  std::function<void(ProgramFolder&)> place;
  std::vector<std::string> args;
  std::vector<std::string> environment;
  std::string input;  // for --control runs
  std::string module;
  std::string reason;    // in the one line that names the module
  int exitCode;          // the run goes on where a fallback exists
  std::string fallback;  // what shows the fallback served
};

// GoogleTest uses this to print the parameter; without it a failure would show the raw bytes of
// the struct.
std::ostream& operator<<(std::ostream& out, const ModuleCase& c) { return out << c.name; }

class ModuleFailure : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ModuleFailure, GivesOneLineNamingTheModuleThenFallsBackOrFails) {
  const ModuleCase& c = GetParam();
  ProgramFolder folder;
  c.place(folder);
  TempDir data;
  std::vector<std::string> args = c.args;
  // The content folder is passed outright, as the program's own folder holds just the program and
  // the modules placed there.
  args.insert(args.end(), {"--content", CROWDRUN_SOURCE_DIR "/content", "--data-dir", data.path().string()});
  for (std::string& a : args)
    if (a == "SHOT") a = (data.path() / "shot.png").string();
  std::vector<std::string> environment = c.environment;
  // SDL's offscreen driver lets the window cases run on a machine without a display.
  environment.push_back("SDL_VIDEODRIVER=offscreen");
  const ProgramRun run = testing::runGame(args, c.input, environment, folder.program());
  const std::string file = (folder.program().parent_path() / ("crowdrun_" + c.module + ".so")).string();
  // Matching on the bare file name counts lines about a module in another folder too, and exactly
  // one may appear. The full path is checked after that, which shows that the program looked
  // beside itself and not in the library path or the build folder.
  const auto lines = linesWith(run.err, "crowdrun_" + c.module + ".so");
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_NE(lines[0].find("module " + file + ": " + c.reason), std::string::npos) << lines[0];
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  if (!c.fallback.empty()) {
    EXPECT_NE(run.err.find(c.fallback), std::string::npos) << run.err;
  }
}

const std::vector<std::string> kScreenshot = {"--scene",      "Splash", "--window",   "90x160",
                                              "--screenshot", "SHOT",   "--at-frame", "1"};
// The text is 64 characters long with its newline, the size of a 64-bit ELF header. With a shorter
// file glibc's loader reports "file too short" instead of the "invalid ELF header" that the cases
// expect.
constexpr const char* kLongText = "This is a text file that someone named as a module of the game.\n";

// The window has no fallback, so its cases expect exit code 1; sound, http and notify expect 0 and
// the text of their substitute. The window cases go through a missing file, one that sits in the
// library path instead, a text file, a module of another kind and one from another build. Case
// names become test names, so they keep to letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Program, ModuleFailure,
    ::testing::Values(ModuleCase{"WindowMissing",
                                 [](ProgramFolder&) {},
                                 kScreenshot,
                                 {},
                                 "",
                                 "window",
                                 "cannot open shared object file",
                                 1,
                                 "no window can open"},
                      // The library path and the build folder (ctest's working directory) hold a real one.
                      ModuleCase{"WindowMissingBesideTheProgramThoughTheLibraryPathHasOne",
                                 [](ProgramFolder&) {},
                                 kScreenshot,
                                 {"LD_LIBRARY_PATH=" + kBuildDir.string()},
                                 "",
                                 "window",
                                 "cannot open shared object file",
                                 1,
                                 ""},
                      ModuleCase{"WindowNotALibrary",
                                 [](ProgramFolder& f) { f.write("crowdrun_window.so", kLongText); },
                                 kScreenshot,
                                 {},
                                 "",
                                 "window",
                                 "invalid ELF header",
                                 1,
                                 ""},
                      ModuleCase{"WindowOfAnotherKind",
                                 [](ProgramFolder& f) { f.module("sound", "window"); },
                                 kScreenshot,
                                 {},
                                 "",
                                 "window",
                                 "it is a \"sound\" module, not \"window\"",
                                 1,
                                 ""},
                      ModuleCase{"WindowOfAnotherVersion",
                                 [](ProgramFolder& f) { f.link(CROWDRUN_STALE_MODULE, "crowdrun_window.so"); },
                                 kScreenshot,
                                 {},
                                 "",
                                 "window",
                                 "it was built from another commit (build 0123456789ab+another, this program's is ",
                                 1,
                                 ""},
                      // A window run (not a screenshot) opens sound; without it the game plays silent.
                      ModuleCase{"SoundNotALibraryInAWindowRun",
                                 [](ProgramFolder& f) {
                                   // The real window module has to be there, or the run would fail
                                   // over the window instead of showing the sound fallback.
                                   f.module("window");
                                   f.write("crowdrun_sound.so", kLongText);
                                 },
                                 {"--scene", "Splash", "--window", "90x160", "--frames", "3"},
                                 {},
                                 "",
                                 "sound",
                                 "invalid ELF header",
                                 0,
                                 "sound is silent"},
                      ModuleCase{"HttpMissing",
                                 [](ProgramFolder&) {},
                                 {"--headless", "--frames", "2", "--cloud", "http://127.0.0.1:9"},
                                 {},
                                 "",
                                 "http",
                                 "cannot open shared object file",
                                 0,
                                 "cloud: embedded"},
                      // A reminder falls due with a session bus present: shown through the log instead.
                      ModuleCase{"NotifyMissing",
                                 [](ProgramFolder&) {},
                                 {"--headless", "--control"},
                                 {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"},
                                 "step 200\nclock advance 20000\nstep 5\nquit\n",
                                 "notify",
                                 "cannot open shared object file",
                                 0,
                                 "notify: ["}),
    [](const auto& info) { return std::string(info.param.name); });

// Takes what follows the first colon and space: "loaded: /lib/x.so" gives "/lib/x.so". linesWith
// has matched that text already, so the search cannot fail.
std::vector<std::string> loadedObjects(const ProgramRun& run) {
  std::vector<std::string> out;
  for (const std::string& line : linesWith(run.err, "loaded: ")) out.push_back(line.substr(line.find(": ") + 2));
  return out;
}

bool anyContains(const std::vector<std::string>& names, const std::string& fragment) {
  for (const std::string& n : names)
    if (n.find(fragment) != std::string::npos) return true;
  return false;
}

TEST(ProgramModules, AHeadlessRunMapsNoneOfTheBackEndLibraries) {
  TempDir data;
  const ProgramRun run = testing::runGame({"--headless", "--frames", "1", "--data-dir", data.path().string()}, "",
                                          {"CROWDRUN_LIST_OBJECTS=1"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto loaded = loadedObjects(run);
  // Proves that the list was printed at all: with an empty one the checks for banned names would
  // pass for nothing.
  ASSERT_TRUE(anyContains(loaded, "libc.so")) << run.err;
  // The fragment "crowdrun_" catches a module of whatever kind, while the program's own file name,
  // "crowdrun", lacks the underscore.
  for (const char* banned : {"SDL2", "libGL", "libEGL", "epoxy", "openal", "curl", "notify", "crowdrun_"})
    EXPECT_FALSE(anyContains(loaded, banned)) << banned << " is mapped:\n" << run.err;
}

TEST(ProgramModules, AWindowRunLoadsTheWindowModuleFromTheProgramsFolder) {
  TempDir data;
  const fs::path shot = data.path() / "shot.png";
  // No program path is given here, so the run uses the built program in place and must map the
  // module from the build folder.
  const ProgramRun run = testing::runGame({"--scene", "Splash", "--window", "90x160", "--screenshot", shot.string(),
                                           "--at-frame", "2", "--data-dir", data.path().string()},
                                          "", {"CROWDRUN_LIST_OBJECTS=1", "SDL_VIDEODRIVER=offscreen"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // file_size throws when the shot is absent, so a missing file fails the test just as an empty
  // one does.
  EXPECT_GT(fs::file_size(shot), 0u);
  const auto loaded = loadedObjects(run);
  EXPECT_TRUE(anyContains(loaded, (kBuildDir / "crowdrun_window.so").string())) << run.err;
  EXPECT_TRUE(anyContains(loaded, "libSDL2")) << run.err;
  // A screenshot plays no sound, so the sound module stays out.
  EXPECT_FALSE(anyContains(loaded, "crowdrun_sound.so")) << run.err;
}

}  // namespace
}  // namespace platform
