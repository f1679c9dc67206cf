/*
 * Checks how a road's level data may change single fields of a placed piece. An override is keyed
 * as "path:Component.field" and is followed here through loading, placing, retrying and saving.
 * The first two tests use the fixture as it stands, while the last one swaps in a faulty entry and
 * expects the load to report it.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "level/Door.h"
#include "level/RoadManager.h"
#include "level/Spike_Move.h"
#include "platform/data/Codecs.h"
#include "platform/ui/Text3D.h"
#include "support/Harness.h"

namespace {

using Corvane::RoadManager;
using platform::testing::Harness;

// The first level of the fixture: overridden gates, a chunk of three enemies with one switched
// off, a slower spike block, and plain names in both forms.
TEST(LevelPiece, OverridesApplyToTheirCopyOnlyAndSurviveARetry) {
  Harness h;
  h.loadFile(Harness::fixture("level/road_overrides.json"));
  h.step(2);
  auto* road = h.component<RoadManager>("RoadManager");
  ASSERT_EQ(road->gameObject().childCount(), 6u);
  // Looks the pieces up again on each call, so the second run after RetryLevel inspects what
  // stands on the road then and holds no pointers from before.
  auto check = [&] {
    platform::GameObject& placed = road->gameObject();
    auto* door = placed.child(0)->findChild("Door")->getComponent<game::Door>();
    // Random bonuses have to be off as well, or a draw could replace the fixed 3 and 25.
    EXPECT_FALSE(door->randomBonuses);
    EXPECT_EQ(door->rightBonus.GetValue(), 3);
    EXPECT_EQ(door->leftBonus.GetValue(), 25);
    EXPECT_EQ(door->rightDoorText->text, "x3");
    EXPECT_EQ(door->leftDoorText->text, "+25");
    platform::GameObject* enemies = placed.child(2);
    EXPECT_TRUE(enemies->findChild("Enemy")->activeSelf());
    EXPECT_FALSE(enemies->findChild("Enemy3")->activeSelf());
    EXPECT_EQ(placed.child(3)->findChild("SpikeBlock")->getComponent<game::Spike_Move>()->patrolDuration, 4.5f);
    // The template itself is unchanged: its other block keeps the authored value.
    EXPECT_NE(placed.child(3)->findChild("SpikeBlock2")->getComponent<game::Spike_Move>()->patrolDuration, 4.5f);
    EXPECT_EQ(placed.child(4)->name(), "RoadPlain(Clone)");
  };
  check();
  road->RetryLevel();
  h.step(2);
  check();
}

TEST(LevelPiece, SavesAPlainNameForAPieceWithoutOverrides) {
  Harness h;
  h.loadFile(Harness::fixture("level/road_overrides.json"));
  auto* road = h.component<RoadManager>("RoadManager");
  // Saves straight from the loaded sequence without stepping a frame, so the result depends on the
  // data and not on placed objects.
  const platform::Json saved = platform::ValueCodec<Corvane::LevelSequence>::save(road->levelSequences[0]);
  EXPECT_EQ(saved["chunks"][1], "RoadPlain");
  EXPECT_EQ(saved["chunks"][4], "RoadPlain");
  EXPECT_EQ(saved["chunks"][0]["piece"], "ChunkGates");
  // An override is written back under the same "path:Component.field" key that loading accepts;
  // here Door is both the child's name and the component's.
  EXPECT_EQ(saved["chunks"][0]["overrides"]["Door:Door.rightBonus"]["value"], 3);
}

// Each wrong entry is refused when the scene loads, with a message naming what is wrong.
TEST(LevelPiece, AWrongEntryIsRefusedWithItsMessage) {
  struct Case {
    const char* entry;
    const char* says;
  };
  // The rows go from a malformed entry, through names that lead nowhere (template, child,
  // component, field), to values of the wrong kind or out of range. Each expects just a part of
  // the message, so the wording around it may change.
  const Case cases[] = {
      {R"({"piece": "ChunkGates", "extra": 1})", "unknown key \"extra\""},
      {R"({"overrides": {}})", "a piece needs \"piece\""},
      {R"({"piece": "NoSuchPiece"})", "unknown template \"NoSuchPiece\""},
      {R"({"piece": "ChunkGates", "overrides": []})", "overrides: "},
      {R"({"piece": "ChunkGates", "overrides": {"Door.rightBonus": 1}})", "is not \"path:Component.field\""},
      {R"({"piece": "ChunkGates", "overrides": {"Nope:Door.rightBonus": {"value": 2}}})", "no child \"Nope\""},
      {R"({"piece": "ChunkGates", "overrides": {"Door:Spike_Move.patrolDuration": 2}})", "no component Spike_Move"},
      {R"({"piece": "ChunkGates", "overrides": {"Door:Door.colour": 2}})", "unknown field"},
      {R"({"piece": "ChunkGates", "overrides": {"Door:Door.rightBonus": {"bonusType": "Divide", "value": 2}}})",
       "bonusType"},
      {R"({"piece": "ChunkGates", "overrides": {"Door:Door.randomBonuses": false, "Door:Door.rightBonus": {"bonusType": "Add", "value": 0}}})",
       "value must be at least 1"},
      {R"({"piece": "ChunkSpike", "overrides": {"SpikeBlock:Spike_Move.patrolDuration": -1}})",
       "patrolDuration must not be negative"},
      {R"({"piece": "ChunkEnemy", "overrides": {"Enemy2:GameObject.active": 0}})", "a boolean"},
  };
  for (const auto& c : cases) {
    // A new world for each row, so nothing loaded by one entry can affect the next.
    Harness h;
    nlohmann::json scene = nlohmann::json::parse(std::ifstream(Harness::fixture("level/road_overrides.json")));
    // The entry goes into the second level, and no frame is stepped afterwards, so the error must
    // come from loading and not from placing the piece.
    scene["objects"][0]["components"][0]["levelSequences"][1]["chunks"][0] = nlohmann::json::parse(c.entry);
    const auto file = Harness::tempPath("bad_piece.json");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back.
    std::ofstream(file) << scene.dump();
    const std::string err = h.content.buildSceneFile(h.world, file);
    EXPECT_NE(err.find(c.says), std::string::npos) << c.entry << "\n" << err;
    // Besides the reason, the message must say where the entry sits. An empty error, meaning the
    // load succeeded, fails both checks.
    EXPECT_NE(err.find("levelSequences"), std::string::npos) << err;
    std::filesystem::remove(file);
  }
}

}  // namespace
