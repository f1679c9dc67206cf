/*
 * Builds roads from lists of chunks and checks which list was chosen and where its pieces stand.
 * The stored "LEVEL" value goes in before a scene is loaded, the first frame lays the road, and
 * the manager's child objects are then read back as name and z. Later builds are set off by direct
 * calls or by the UI events kept per world, and a frame is stepped before most results are read.
 * The first tests use a small fixture with known sequences, the later ones the game's own content,
 * including a damaged copy that has to be refused.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "level/RoadManager.h"
#include "platform/core/Log.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "support/Harness.h"
#include "support/Program.h"

namespace {

using Corvane::RoadManager;
using Corvane::UIManager;

// The defaulted comparison is exact on z too. That holds here because the expected positions are
// small multiples of 20, which a float represents without rounding.
struct Placed {
  std::string name;
  float z;
  bool operator==(const Placed&) const = default;
};

// The fixture's eight sequences, each a distinct road: what a build of sequence i places.
const std::vector<std::vector<std::string>> kSequences = {{"RoadPlain"},
                                                          {"RoadPlain", "RoadBlocks"},
                                                          {},
                                                          {"RoadWall"},
                                                          {"RoadPillars"},
                                                          {"RoadPlain", "RoadPlain"},
                                                          {"RoadBlocks", "RoadBlocks", "RoadBlocks"},
                                                          {"RoadWall", "RoadWall", "RoadWall", "RoadWall"}};
// Used for the fixture and also for the first level of the Main scene, so both sets of content
// must keep chunks of this length.
constexpr float kChunkLength = 20.0f;

// Lays the chunks end to end and puts the finish where the next chunk would begin. Sequence 1
// gives RoadPlain(Clone) at 0, RoadBlocks(Clone) at 20 and RoadFinish(Clone) at 40; the empty
// sequence 2 gives just the finish at 0.
std::vector<Placed> expectedRoad(size_t sequence) {
  std::vector<Placed> out;
  float z = 0.0f;
  for (const auto& chunk : kSequences[sequence]) {
    out.push_back({chunk + "(Clone)", z});
    z += kChunkLength;
  }
  out.push_back({"RoadFinish(Clone)", z});
  return out;
}

// The fixture's road manager after its first frame. storedLevel -1 leaves "LEVEL" absent;
// `before` adjusts the manager between its creation and its first frame.
struct RoadWorld {
  explicit RoadWorld(int storedLevel = -1, std::function<void(RoadManager&)> before = nullptr) {
    // Any negative number counts as absent here, so a test that needs a negative value in the
    // store has to set up its own harness.
    if (storedLevel >= 0) h.store.setInt("LEVEL", storedLevel);
    h.loadFile(platform::testing::Harness::fixture("level/road_sequences.json"));
    road = h.component<RoadManager>("RoadManager");
    if (road && before) before(*road);
    h.step(1);
  }
  std::vector<Placed> placed() const {
    std::vector<Placed> out;
    for (auto* c : road->gameObject().children()) out.push_back({c->name(), c->position().z});
    return out;
  }
  // Which sequence the current road is; -1 for none.
  int builtSequence() const {
    // Compares the whole road, names and positions, and returns the first match. The answer is
    // unambiguous only while no two entries of kSequences are equal; a duplicate would be reported
    // under the lower index.
    for (size_t i = 0; i < kSequences.size(); ++i) {
      if (placed() == expectedRoad(i)) return int(i);
    }
    return -1;
  }

  platform::testing::Harness h{7};
  // Looked up once, in the scene the constructor loads. After loading another scene, look the
  // manager up again instead of using this pointer.
  RoadManager* road = nullptr;
};

TEST(RoadManagerBuild, TheStoredLevelPicksTheSequenceAndTheFinishFollowsItsLength) {
  struct Case {
    int storedLevel;  // -1: absent
    int sequence;
    float finishZ;
  };
  // An absent level and level 0 both give sequence 0. Level 2 covers an empty sequence, with the
  // finish at the origin, and 7 is the last valid index: four chunks of 20 put the finish at 80.
  const Case cases[] = {{-1, 0, 20.0f}, {0, 0, 20.0f}, {1, 1, 40.0f}, {2, 2, 0.0f}, {7, 7, 80.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.storedLevel);
    RoadWorld w(c.storedLevel);
    EXPECT_EQ(w.placed(), expectedRoad(size_t(c.sequence)));
    EXPECT_EQ(w.road->GetFinishLineZ(), c.finishZ);
    EXPECT_EQ(RoadManager::GetFinishPosition(w.h.world), platform::Vec3(0, 0, c.finishZ));
    // The built list keeps the plain piece name, while the object in the world carries the
    // "(Clone)" suffix.
    EXPECT_EQ(w.road->builtChunks().back().name, "RoadFinish");
  }
}

TEST(RoadManagerBuild, ACorruptNegativeLevelBuildsTheFirstSequenceWithOneError) {
  platform::Log::clear();
  platform::testing::Harness h{7};
  h.store.setInt("LEVEL", -3);
  h.loadFile(platform::testing::Harness::fixture("level/road_sequences.json"));
  h.step(1);
  std::vector<Placed> placed;
  for (auto* c : h.component<RoadManager>("RoadManager")->gameObject().children())
    placed.push_back({c->name(), c->position().z});
  EXPECT_EQ(placed, expectedRoad(0));
  EXPECT_TRUE(platform::Log::contains("RoadManager: stored level -3"));
  EXPECT_EQ(h.store.getInt("LEVEL"), -3) << "a build does not rewrite the stored value";
}

TEST(RoadManagerBuild, DebugPlaysTheChosenSequence) {
  // The stored level 1 would build sequence 1, so getting 4 shows that the debug index takes
  // precedence over the store.
  RoadWorld w(1, [](RoadManager& r) {
    r.DEBUG = true;
    r.levelToPlay = 4;
  });
  EXPECT_EQ(w.builtSequence(), 4);
}

TEST(RoadManagerBuild, PastTheLastSequenceEveryBuildDrawsFromFiveOn) {
  // 8 is the first index past the eight sequences, and 100 lies far beyond them.
  for (int stored : {8, 100}) {
    SCOPED_TRACE(stored);
    RoadWorld w(stored);
    std::set<int> seen;
    // With even draws among three sequences, the chance that 60 builds miss one of them is about 3
    // * (2/3)^60, less than one in ten billion.
    for (int i = 0; i < 60; ++i) {
      w.road->SpawnLevel();
      w.h.step(1);
      const int built = w.builtSequence();
      EXPECT_GE(built, 5);
      seen.insert(built);
    }
    EXPECT_EQ(seen, (std::set<int>{5, 6, 7})) << "a fresh draw on every build, upper bound excluded";
  }
  RoadWorld debug(0, [](RoadManager& r) {
    r.DEBUG = true;
    r.levelToPlay = 8;
  });
  EXPECT_GE(debug.builtSequence(), 5) << "the same rule for a debug index past the list";
}

TEST(RoadManagerBuild, RetryRebuildsTheSameRoadInPlace) {
  // Level 50 is past the list, so the first road was drawn at random. A retry has to keep that
  // draw: if it drew again, five retries would all match by luck only once in 243 even draws.
  RoadWorld w(50);
  const auto before = w.placed();
  const auto finish = w.road->GetFinishLinePosition();
  for (int i = 0; i < 5; ++i) {
    w.road->RetryLevel();
    w.h.step(1);
    EXPECT_EQ(w.placed(), before);
    EXPECT_EQ(w.road->GetFinishLinePosition(), finish);
  }
  // The button's event has to reach the same rebuild as the direct call above.
  UIManager::statics(w.h.world).onRetryButtonPressed.invoke();
  w.h.step(1);
  EXPECT_EQ(w.placed(), before);
}

TEST(RoadManagerBuild, ClearingRemovesEverythingUnderTheManager) {
  RoadWorld w;
  // Neither object was placed by a build. Clearing therefore has to go by what hangs under the
  // manager, at any depth, and not by a list of the pieces it made.
  auto* stray = w.h.world.createObject("Stray", &w.road->gameObject());
  w.h.world.createObject("Nested", stray);
  w.road->RetryLevel();
  // Read before a frame is stepped: the old children must have left the manager by the time
  // RetryLevel returns. Whether the objects are gone from the world is checked after the next
  // frame.
  EXPECT_EQ(w.placed(), expectedRoad(0));
  w.h.step(1);
  EXPECT_EQ(w.h.find("Stray"), nullptr);
  EXPECT_EQ(w.h.find("Nested"), nullptr);
}

TEST(RoadManagerBuild, EachLevelCompleteAdvancesTheStoredCounterWithoutRebuilding) {
  RoadWorld w(3);
  const auto before = w.placed();
  // The two events carry different arguments, 3 and 1, yet each adds one to the counter: 3 becomes
  // 4, then 5.
  UIManager::statics(w.h.world).onLevelCompleteSet.invoke(3);
  EXPECT_EQ(w.h.store.getInt("LEVEL"), 4);
  UIManager::statics(w.h.world).onLevelCompleteSet.invoke(1);
  EXPECT_EQ(w.h.store.getInt("LEVEL"), 5);
  w.h.step(1);
  EXPECT_EQ(w.placed(), before);
  UIManager::statics(w.h.world).onNextLevelButtonPressed.invoke();
  w.h.step(1);
  EXPECT_EQ(w.builtSequence(), 5) << "the next-level event builds the advanced level";
}

TEST(RoadManagerBuild, ALeftSceneUnsubscribes) {
  RoadWorld w;
  // The fixture's manager goes away with its scene and Main brings its own. If the old one still
  // listened, the single event below would be counted twice and the store would hold 2.
  w.h.load("Main");
  w.h.step(1);
  UIManager::statics(w.h.world).onLevelCompleteSet.invoke(3);
  EXPECT_EQ(w.h.store.getInt("LEVEL"), 1) << "only the live manager counts the completion";
}

TEST(RoadManagerData, TooFewSequencesIsALoadError) {
  platform::testing::Harness h;
  const auto file = platform::testing::Harness::tempPath("road_too_few.json");
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // scene is built from it. Two sequences are too few because draws past the list start at index
  // 5, which needs at least six entries.
  std::ofstream(file) << R"({"objects": [{"name": "RoadManager", "components": [{"type": "RoadManager",
      "finishChunk": "RoadFinish", "levelSequences": [{"chunks": []}, {"chunks": []}]}]}]})";
  const std::string err = h.content.buildSceneFile(h.world, file);
  EXPECT_NE(err.find("RoadManager"), std::string::npos) << err;
  EXPECT_NE(err.find("more than 5"), std::string::npos) << err;
  std::filesystem::remove(file);
}

TEST(RoadManagerMain, TheGameSceneLaysTheFirstLevelFromTheOrigin) {
  platform::testing::Harness h;
  h.load("Main");
  h.step(1);
  auto* road = h.component<RoadManager>("RoadManager");
  ASSERT_GE(road->levelSequences.size(), 6u);
  const auto& chunks = road->levelSequences[0].chunks;
  auto* first = road->gameObject().child(0);
  EXPECT_EQ(first->name(), chunks[0].name + "(Clone)");
  EXPECT_EQ(first->position(), platform::Vec3(0.0f));
  EXPECT_EQ(RoadManager::GetFinishPosition(h.world).z, kChunkLength * float(chunks.size()));
}

TEST(RoadManagerMain, TheNextLoadBuildsTheFollowingLevelAndAFailedRunTheSameOne) {
  platform::testing::Harness h;
  h.load("Main");
  h.step(1);
  // Finds the manager anew on each call, because the scene is loaded again between the calls.
  auto road = [&] {
    std::vector<std::string> names;
    for (auto* c : h.component<RoadManager>("RoadManager")->gameObject().children()) names.push_back(c->name());
    return names;
  };
  auto sequence = [&](size_t i) {
    std::vector<std::string> names;
    for (const auto& c : h.component<RoadManager>("RoadManager")->levelSequences[i].chunks)
      names.push_back(c.name + "(Clone)");
    names.push_back("RoadFinish(Clone)");
    return names;
  };
  auto* ui = h.component<UIManager>("Canvas");
  ui->SetGame();
  // A lost run leaves the counter alone, so the next load has to build sequence 0 again.
  ui->SetGameover();
  h.load("Main");  // what retry leads to
  h.step(1);
  EXPECT_EQ(h.store.getInt("LEVEL"), 0);
  EXPECT_EQ(road(), sequence(0));
  h.component<UIManager>("Canvas")->SetGame();
  h.component<UIManager>("Canvas")->SetLevelComplete(3);
  h.load("Main");  // what next level leads to
  h.step(1);
  EXPECT_EQ(h.store.getInt("LEVEL"), 1);
  EXPECT_EQ(h.component<RoadManager>("RoadManager")->currentLevel(), 1);
  EXPECT_EQ(road(), sequence(1));
  // Without this, two equal sequences in the content would let the check above pass even if the
  // level had not advanced.
  EXPECT_NE(sequence(0), sequence(1));
  EXPECT_EQ(UIManager::statics(h.world).gameState, UIManager::GameState::MENU);
  EXPECT_EQ(game::ConstanceGame::of(h.world).CURRENT_PLAYER, 1);
}

}  // namespace

namespace {

// The shipped content with one number no float holds in the boss's animator (damaged after the
// game started): its boss level cannot be built without its finish.
std::filesystem::path damagedContent() {
  const auto root = platform::testing::Harness::tempPath("damaged-content");
  // A folder left by an earlier run has to go first, since a recursive copy without an overwrite
  // option fails on files that already exist.
  std::filesystem::remove_all(root);
  std::filesystem::copy(std::filesystem::path(CROWDRUN_SOURCE_DIR) / "content", root,
                        std::filesystem::copy_options::recursive);
  const auto file = root / "animators" / "Boss.json";
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = text.find("\"length\": 2.0");
  // Reported with ADD_FAILURE because a fatal assertion cannot be used in a function that returns
  // a value. The 13 characters replaced below are exactly the searched text, quotes included.
  if (at == std::string::npos) ADD_FAILURE() << "Boss.json has no \"length\": 2.0 to damage";
  else text.replace(at, 13, "\"length\": 1e999");
  std::ofstream(file) << text;
  return root;
}

TEST(RoadManagerMain, ALevelWhosePieceCannotBeMadeIsNotPlayedAndTheMenuReturns) {
  const auto root = damagedContent();
  {
    // The inner block ends the harness before the content folder it was given is deleted.
    platform::testing::Harness h(1, root);
    h.store.setInt("LEVEL", 1);  // a boss level: its finish holds the boss
    platform::Log::clear();
    h.load("Main");
    h.step(3);
    EXPECT_EQ(h.world.sceneName(), "MainMenu");
    EXPECT_TRUE(platform::Log::contains("not played without all its road pieces"));
    // A refused level must not count as completed, so the counter keeps its value.
    EXPECT_EQ(h.store.getInt("LEVEL"), 1);
  }
  std::filesystem::remove_all(root);
}

// The bot would press play on the refused level for ever: it stops with a failure instead.
TEST(RoadManagerMain, AnAutoplayOfALevelThatCannotBeBuiltEndsWithAFailure) {
  const auto root = damagedContent();
  const platform::testing::TempDir data("refused-level");
  const auto run = platform::testing::runGame({"--headless", "--autoplay", "--levels", "3", "--start-level", "1",
                                              "--content", root.string(), "--data-dir", data.path().string()});
  // The exit code alone would not tell why the run ended, so the message on the error stream is
  // checked as well.
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("autoplay: a level could not be built from its content"), std::string::npos) << run.err;
  std::filesystem::remove_all(root);
}

}  // namespace
