/*
 * Feeds the scene loader one faulty component at a time and checks that the load is refused. Each
 * case wraps its component in a one-object scene, writes that to a temporary file and passes it to
 * buildSceneFile, whose returned string is the error. The message has to name both the object and
 * the broken rule, and the world has to stay empty.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/Harness.h"

namespace {

struct BadHazard {
  const char* name;
  const char* component;  // one component of a one-object scene
  const char* error;      // what the load error says
};

class HazardData : public ::testing::TestWithParam<BadHazard> {};

// A wrong value in scene data fails the load with one message naming the place; nothing is built.
TEST_P(HazardData, WrongValuesFailTheLoadWithOneClearError) {
  platform::testing::Harness h;
  // The case name is part of the file name, so cases running side by side do not overwrite each
  // other's scene.
  const auto file = platform::testing::Harness::tempPath(std::string("hazard_") + GetParam().name + ".json");
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the loader opens the file.
  std::ofstream(file) << R"({"name": "Bad", "objects": [{"name": "Thing", "components": [)" << GetParam().component
                      << "]}]}";
  const std::string error = h.content.buildSceneFile(h.world, file);
  std::filesystem::remove(file);
  EXPECT_NE(error.find("Thing"), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
  EXPECT_EQ(h.world.objectCount(), 0u);
}

// The lambda turns each name into a test name, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, HazardData,
    ::testing::Values(
        BadHazard{"NegativeLeg", R"({"type": "Spike_Move", "patrolDuration": -1})",
                  "patrolDuration must not be negative"},
        BadHazard{"SawLeg", R"({"type": "CircularSaw", "patrolDuration": -0.5})",
                  "patrolDuration must not be negative"},
        BadHazard{"UnknownKind", R"({"type": "Enemy", "typeEnemy": "BOSS"})", "expected one of: NORMAL, GUN, TOWER"},
        BadHazard{"GunWithoutBullet", R"({"type": "Enemy", "isEnemyGun": true})",
                  "a gun enemy needs BulletGunEnemy and PointShooter"},
        BadHazard{"FireRate", R"({"type": "Enemy", "MaxTimerFire": 1})", "MaxTimerFire is fixed at 3"},
        BadHazard{"NegativeReach", R"({"type": "Enemy", "detectionDistance": -2})", "must not be negative"},
        BadHazard{"TowerHealth", R"({"type": "TruControl", "hpTower": 5})", "hpTower starts at 3"},
        BadHazard{"BulletTarget", R"({"type": "BulletGunEnemy", "target": "Nowhere"})", "no object at path"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
