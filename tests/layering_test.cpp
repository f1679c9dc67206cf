// The house rules for includes, checked on every source file: game folders and engine folders
// point down only, the engine never includes the game, and the third-party headers stay in their rooms.
#include <algorithm>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Low to high: a folder includes itself, platform and the folders before it.
constexpr std::array<std::string_view, 11> kGameFolders = {
    "audio", "render", "services", "run", "level", "squad", "enemies", "shop", "flow", "autoplay", "workshop"};

// The engine's folders, low to high, in the same way.
constexpr std::array<std::string_view, 18> kPlatformFolders = {"math",    "time",  "input", "core",  "data",   "store",
                                                               "physics", "audio", "anim",  "gfx",   "gl",     "ui",
                                                               "tween",   "fx",    "ads",   "cloud", "notify", "app"};

// Library headers the game never includes: the engine wraps them.
constexpr std::array<std::string_view, 13> kEngineOnlyHeaders = {
    "SDL2/",       "SDL.h", "epoxy/",  "GL/",   "GLES",  "btBullet",      "BulletCollision/",
    "LinearMath/", "AL/",   "sqlite3", "curl/", "imgui", "backends/imgui"};

// The position in the list is the rank, so moving a folder within its array changes what it may
// include. A folder that is not listed gives -1, which callers must handle before comparing ranks,
// since -1 would pass as lower than everything.
template <size_t N>
int rankIn(const std::array<std::string_view, N>& order, std::string_view folder) {
  auto it = std::find(order.begin(), order.end(), folder);
  return it == order.end() ? -1 : int(it - order.begin());
}
int rankOf(std::string_view folder) { return rankIn(kGameFolders, folder); }

// substr shortens the piece when s is shorter than the prefix, so short strings compare unequal
// instead of reading past the end.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// "squad/Runner.cpp" gives "squad"; "main.cpp" has no slash and gives an empty string, which marks
// a file at the top of src/.
std::string firstFolder(std::string_view path) {
  const size_t slash = path.find('/');
  return std::string(slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash));
}

// "core" for "platform/core/World.h".
std::string platformFolder(std::string_view path) { return firstFolder(path.substr(path.find('/') + 1)); }

// The last prefix has no slash, so it covers GLES2/ and GLES3/ alike.
bool isGlLibraryHeader(std::string_view header) {
  return startsWith(header, "epoxy/") || startsWith(header, "GL/") || startsWith(header, "GLES");
}

// One include line as written. Quoted means the project's own headers, angle brackets mean
// libraries, and the rules treat the two differently.
struct Include {
  std::string header;
  bool quoted = false;
  int line = 0;
};

// Works line by line on the text without running a preprocessor, so an include inside an #if
// branch counts too, while one behind // does not match. Group 1 is the opening delimiter and
// group 2 the header. The regex is static because building it for each file would be slow.
std::vector<Include> includesOf(const std::string& text) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Include> out;
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    std::smatch m;
    if (std::regex_search(line, m, kInclude)) out.push_back({m[2].str(), m[1].str() == "\"", n});
  }
  return out;
}

// Every broken rule in one file; `path` is relative to src/ ("squad/Runner.cpp").
std::vector<std::string> violations(const std::string& path, const std::string& text) {
  std::vector<std::string> out;
  const std::string folder = firstFolder(path);
  const bool engine = folder == "platform";
  const bool top = folder.empty();  // main.cpp and the anchor
  const int rank = rankOf(folder);
  // Without a rank no comparison makes sense, so an unlisted folder is reported once and its
  // includes are not looked at. A new folder therefore has to be entered in the array first.
  if (!engine && !top && rank < 0) {
    out.push_back(path + ": folder \"" + folder + "\" has no place in the layering");
    return out;
  }
  const std::string engineFolder = engine ? platformFolder(path) : std::string();
  const int engineRank = engine ? rankIn(kPlatformFolders, engineFolder) : -1;
  // The same stop for the engine. A file directly under platform/ ends here too, because its
  // folder name comes out empty.
  if (engine && engineRank < 0) {
    out.push_back(path + ": platform folder \"" + engineFolder + "\" has no place in the layering");
    return out;
  }
  // The length test comes first: on a shorter path the subtraction would wrap around and compare
  // would throw.
  const bool header = path.size() > 2 && path.compare(path.size() - 2, 2, ".h") == 0;
  // Registration (Reflect.h) describes fields by type and compiles no JSON: only Codecs.h brings it.
  const bool codecHeader = path == "platform/data/Codecs.h";
  for (const Include& inc : includesOf(text)) {
    const std::string where = path + ":" + std::to_string(inc.line) + ": " + inc.header + ": ";
    // Codecs.h and Reflect.h count as the full JSON header, because including them from a header
    // would bring it in by a detour. This rule stands before the engine branch and so holds for
    // game headers as well; .cpp files are free to include all three.
    const bool wholeJson = inc.header == "nlohmann/json.hpp" || inc.header == "platform/data/Codecs.h" ||
                           inc.header == "platform/data/Reflect.h";
    if (header && !codecHeader && wholeJson) out.push_back(where + "headers see nlohmann/json_fwd.hpp only");
    if (engine) {
      if (inc.quoted && !startsWith(inc.header, "platform/")) out.push_back(where + "the engine includes the game");
      if (isGlLibraryHeader(inc.header) && !startsWith(path, "platform/gl/"))
        out.push_back(where + "GL headers belong to platform/gl");
      // The ranks alone would let the UI include GL, since gl comes before ui in the list. This
      // separate rule closes that gap for library headers and for the engine's own gl folder.
      const bool gl = isGlLibraryHeader(inc.header) || startsWith(inc.header, "platform/gl/");
      if (startsWith(path, "platform/ui/") && gl) out.push_back(where + "the UI includes GL");
      const bool renderer = startsWith(path, "platform/gfx/") || startsWith(path, "platform/gl/");
      // The rank check below catches this as well, so such an include yields two messages; this
      // one names the actual rule.
      if (renderer && startsWith(inc.header, "platform/ui/")) out.push_back(where + "the renderer includes the UI");
      if (inc.quoted && startsWith(inc.header, "platform/")) {
        const std::string target = platformFolder(inc.header);
        // Equal ranks pass, so a folder may include itself. core/World.h may include input (3 over
        // 2), while input/Input.h including core is reported.
        const int targetRank = rankIn(kPlatformFolders, target);
        if (targetRank < 0) {
          out.push_back(where + "include outside the engine's known folders");
        } else if (targetRank > engineRank) {
          out.push_back(where + "platform/" + engineFolder + " is below platform/" + target);
        }
      }
      // Engine files are done here; the rules that follow are for game folders and files at the
      // top.
      continue;
    }
    // Library headers are judged by prefix only: <SDL2/SDL.h> is reported and <glm/glm.hpp>
    // passes. This comes before the exemption for top files, so main.cpp is held to it too.
    if (!inc.quoted) {
      for (std::string_view banned : kEngineOnlyHeaders)
        if (startsWith(inc.header, banned)) out.push_back(where + "the game includes an engine-only library header");
      continue;
    }
    // Files at the top tie everything together and may include any project folder.
    if (top) continue;
    const std::string target = firstFolder(inc.header);
    // The game may use each engine folder, whatever its rank there.
    if (target == "platform") continue;
    const int targetRank = rankOf(target);
    // A quoted library header, such as "SDL2/SDL.h", also lands here, because SDL2 is not a game
    // folder.
    if (targetRank < 0) {
      out.push_back(where + "include outside the known folders");
    } else if (targetRank > rank) {
      out.push_back(where + folder + " is below " + target + " (use an event the higher folder subscribes to)");
    }
  }
  return out;
}

// A file that cannot be opened gives an empty string, which has no includes and so no violations.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Walks the whole source tree and gathers the broken rules of all files before it fails, so one
// run shows everything there is to mend.
TEST(Layering, EverySourceFileKeepsTheIncludeRules) {
  const fs::path src = fs::path(CROWDRUN_SOURCE_DIR) / "src";
  std::vector<std::string> broken;
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    ++files;
    // generic_string writes forward slashes on every platform, which the folder and prefix checks
    // rely on.
    const std::string relative = fs::relative(entry.path(), src).generic_string();
    for (std::string& v : violations(relative, readAll(entry.path()))) broken.push_back(std::move(v));
  }
  // Guards against an empty pass: with a wrong source directory or a broken extension filter, no
  // file would be read and no rule would be broken.
  EXPECT_GT(files, 100);
  std::string report;
  for (const std::string& v : broken) report += v + "\n";
  EXPECT_TRUE(broken.empty()) << report;
}

// An including file, one include with its own delimiters, and whether the rules allow it.
struct Case {
  const char* path;
  const char* include;
  bool allowed;
};

// Feeds the checker text made up in memory, so the rules are tested apart from the state of the
// real tree.
class LayeringRule : public ::testing::TestWithParam<Case> {};

// The checker itself: each wrong include that the rules name is caught, each right one passes.
TEST_P(LayeringRule, JudgesOneInclude) {
  // Only the strings matter, so neither path has to exist. A case fails both when a forbidden
  // include slips through and when an allowed one is reported; in the second event the first
  // message is shown.
  const Case& c = GetParam();
  const auto found = violations(c.path, std::string("#include ") + c.include + "\n");
  EXPECT_EQ(found.empty(), c.allowed) << c.path << " including " << c.include
                                      << (found.empty() ? std::string() : ": " + found.front());
}

INSTANTIATE_TEST_SUITE_P(
    Table, LayeringRule,
    ::testing::Values(
        Case{"squad/Runner.cpp", "\"level/Door.h\"", true}, Case{"squad/Runner.cpp", "\"run/ConstanceGame.h\"", true},
        Case{"squad/Runner.cpp", "\"platform/core/World.h\"", true},
        Case{"squad/Runner.cpp", "\"squad/SquadFormation.h\"", true},
        Case{"level/TriggerLockControl.cpp", "\"squad/SquadFormation.h\"", false},
        Case{"run/UIManager.cpp", "\"flow/MainMenuControl.h\"", false},
        Case{"flow/MainMenuControl.cpp", "\"autoplay/Autoplay.h\"", false},
        Case{"audio/AudioManager.cpp", "\"run/Utils.h\"", false},
        Case{"autoplay/Autoplay.cpp", "\"flow/LevelCompleteControl.h\"", true},
        Case{"main.cpp", "\"autoplay/Autoplay.h\"", true}, Case{"squad/Runner.cpp", "\"nowhere/Thing.h\"", false},
        Case{"gadgets/Thing.cpp", "\"platform/core/World.h\"", false}, Case{"squad/Runner.cpp", "<SDL2/SDL.h>", false},
        Case{"level/Door.cpp", "<epoxy/gl.h>", false}, Case{"enemies/Enemy.cpp", "<btBulletCollisionCommon.h>", false},
        Case{"audio/AudioManager.cpp", "<AL/al.h>", false}, Case{"run/PlayerPrefsManager.cpp", "<sqlite3.h>", false},
        Case{"services/CloudControl.cpp", "<curl/curl.h>", false}, Case{"squad/Runner.cpp", "<glm/glm.hpp>", true},
        Case{"platform/core/World.cpp", "\"run/ConstanceGame.h\"", false},
        Case{"platform/ui/Text.cpp", "<epoxy/gl.h>", false},
        Case{"platform/ui/Text.cpp", "\"platform/gl/Gl.h\"", false},
        Case{"platform/app/Window.cpp", "<epoxy/gl.h>", false}, Case{"platform/gl/Gl.h", "<epoxy/gl.h>", true},
        Case{"platform/gfx/RenderSystem.cpp", "\"platform/ui/Text3D.h\"", false},
        Case{"platform/gl/GlRenderer.cpp", "\"platform/ui/Button.h\"", false},
        Case{"platform/gfx/DrawList.h", "\"platform/gfx/UiBatch.h\"", true},
        Case{"platform/gfx/DrawList.h", "\"platform/ui/UiSystem.h\"", false},
        Case{"platform/ui/UiSystem.h", "\"platform/gfx/DrawList.h\"", true},
        Case{"platform/core/World.h", "\"platform/input/Input.h\"", true},
        Case{"platform/input/Input.h", "\"platform/core/World.h\"", false},
        Case{"platform/core/World.cpp", "\"platform/data/Reflect.h\"", false},
        Case{"platform/data/Content.cpp", "\"platform/core/World.h\"", true},
        Case{"platform/cloud/CloudTask.h", "\"platform/core/MainThreadQueue.h\"", true},
        Case{"platform/store/Store.h", "\"platform/app/App.h\"", false},
        Case{"platform/widgets/Knob.cpp", "\"platform/core/World.h\"", false},
        Case{"platform/core/World.cpp", "\"platform/widgets/Knob.h\"", false},
        Case{"platform/gl/GlRenderer.cpp", "\"platform/gfx/FontAtlas.h\"", true},
        Case{"squad/Runner.h", "<nlohmann/json.hpp>", false},
        Case{"platform/ui/Button.h", "\"platform/data/Reflect.h\"", false},
        Case{"platform/ui/Button.h", "<nlohmann/json_fwd.hpp>", true},
        Case{"platform/ui/Button.cpp", "\"platform/data/Reflect.h\"", true},
        Case{"platform/data/Codecs.h", "<nlohmann/json.hpp>", true},
        Case{"platform/data/Reflect.h", "\"platform/data/Codecs.h\"", false},
        Case{"platform/data/FieldType.h", "<nlohmann/json.hpp>", false}));

}  // namespace
