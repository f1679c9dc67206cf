/*
 * Checks that the stored level number decides the look and music of the game scene. Each case
 * writes the counter, loads Main, steps once, and then compares the road, sky, roadside and music
 * with the expected theme. A separate test builds a small scene with a bad theme and expects the
 * load to fail cleanly with a useful message.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "level/LevelTheme.h"
#include "level/MusicControl.h"
#include "level/RoadManager.h"
#include "platform/gfx/Camera.h"
#include "platform/gfx/MeshRenderer.h"
#include "render/MeshCombiningAreaSpawner.h"
#include "support/Harness.h"

namespace game {
namespace {

// storedLevel counts from 0, and the cases fit storedLevel / 5 % 3 as the theme's place in the
// order: 14 / 5 = 2 gives Snow, and 15 / 5 = 3 wraps to 0, Meadow.
struct ThemeCase {
  int storedLevel;
  const char* theme;
  const char* ground;
  const char* decoration;
};

class LevelThemeInMain : public ::testing::TestWithParam<ThemeCase> {};

// The game scene dresses every road piece, the sky and the roadside in the level's theme; the
// themes follow one another every five levels and start again after the last, as the music does.
TEST_P(LevelThemeInMain, TheLevelCounterPicksGroundSkyAndDecoration) {
  const ThemeCase& c = GetParam();
  platform::testing::Harness h;
  // Must be stored before the load, since the scene picks its theme from this counter.
  h.store.setInt("LEVEL", c.storedLevel);
  h.load("Main");
  h.step();
  auto* theme = h.world.findComponent<LevelTheme>();
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->currentTheme(), c.theme);
  int grounds = 0;
  for (auto* piece : Corvane::RoadManager::statics(h.world).instance->gameObject().children()) {
    for (auto* part : piece->children()) {
      if (part->name() != "Grass") continue;
      EXPECT_EQ(part->getComponent<platform::MeshRenderer>()->material, c.ground) << piece->name();
      ++grounds;
    }
  }
  // Guards the loop above: if no part were named "Grass", its checks would never run and the test
  // would pass without testing anything.
  EXPECT_GT(grounds, 5);
  // Sky material and colour are compared with the theme's own entry, so they can be retuned
  // without touching this table. Names, grounds and decorations are fixed in the cases.
  EXPECT_EQ(h.world.find("Sky/Background")->getComponent<platform::MeshRenderer>()->material,
            theme->ThemeOfLevel(c.storedLevel)->background);
  EXPECT_EQ(h.world.findComponent<platform::Camera>()->skyTop, theme->ThemeOfLevel(c.storedLevel)->skyTop);
  int spread = 0;
  for (auto* spawner : h.world.findComponents<MeshCombiningAreaSpawner>(true)) {
    if (spawner->itemToSpread.name == "OnlookerCluster") continue;  // spectators dress no theme
    EXPECT_EQ(spawner->itemToSpread.name, c.decoration);
    ++spread;
  }
  // Spectator spawners are skipped above, so this makes sure at least one themed spawner was
  // really compared.
  EXPECT_GT(spread, 0);
  auto* music = h.world.findComponent<MusicControl>();
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->track, c.theme) << "the music follows the theme";
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelThemeInMain,
                         ::testing::Values(ThemeCase{0, "Meadow", "GroundGrass", "DecorCluster"},
                                           ThemeCase{4, "Meadow", "GroundGrass", "DecorCluster"},
                                           ThemeCase{5, "Desert", "GroundSand", "DecorDesert"},
                                           ThemeCase{10, "Snow", "GroundSnow", "DecorSnow"},
                                           ThemeCase{14, "Snow", "GroundSnow", "DecorSnow"},
                                           ThemeCase{15, "Meadow", "GroundGrass", "DecorCluster"}));

TEST(LevelThemeData, AThemeWithAnUnknownMaterialFailsTheLoadNamingIt) {
  platform::testing::Harness h;
  const auto file = platform::testing::Harness::tempPath("theme_bad.json");
  std::ofstream(file) << R"({"name": "Bad", "objects": [{"name": "Road", "components": [{"type": "LevelTheme",
      "themes": [{"name": "Mud", "ground": "NoSuchMaterial", "background": "BgSand", "decoration": "DecorDesert"}]}]}]})";
  const std::string error = h.content.buildSceneFile(h.world, file);
  std::filesystem::remove(file);
  // Both names are required, the theme's and the material's, so that whoever edits the data can
  // find the entry among several themes.
  EXPECT_NE(error.find("Mud"), std::string::npos) << error;
  EXPECT_NE(error.find("NoSuchMaterial"), std::string::npos) << error;
  // A failed load leaves nothing behind: even the "Road" object that carried the bad theme must
  // not remain in the world.
  EXPECT_EQ(h.world.objectCount(), 0u);
}

}  // namespace
}  // namespace game
