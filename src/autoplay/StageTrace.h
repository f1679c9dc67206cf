#pragma once
#include <ostream>
#include <string>

namespace platform {
struct AppHooks;
class World;
}  // namespace platform

namespace game {

// The stage the game scene is in, for finding the frames worth a picture: "menu", "run",
// "gift" (the squad held in the gift area), "tower", "boss" (the fight past a boss level's
// line), "complete", "gameover", "settings", "shop"; "" outside the game scene.
std::string currentStage(platform::World& world);

// Prints "stage: NAME level L frame F" each time the stage changes, F being the last frame
// stepped (a screenshot at frame F shows the new stage).
void attachStageTrace(platform::AppHooks& hooks, std::ostream& out);

}  // namespace game
