#pragma once
#include <vector>

#include "level/LevelSequence.h"
#include "platform/core/Component.h"
#include "platform/core/World.h"
#include "platform/data/Values.h"

namespace Corvane {

// Builds the level for the stored counter from road pieces laid end to end along +z from the
// origin, then the finish piece; advances and saves the counter at level complete.
class RoadManager : public platform::Component {
 public:
  static constexpr int kFirstRandomSequence = 5;

  bool DEBUG = false;
  int levelToPlay = 0;
  platform::TemplateRef finishChunk;
  std::vector<LevelSequence> levelSequences;  // more than 5
  // The design's class-level fields: one set per world, outliving scene loads.
  struct Statics {
    RoadManager* instance = nullptr;
    // Levels refused this run because a piece could not be made (damaged content).
    int refusedLevels = 0;
  };
  static Statics& statics(platform::World& world) { return world.state<Statics>(); }

  void SpawnLevel();
  void RetryLevel();
  platform::Vec3 GetFinishLinePosition() const;
  float GetFinishLineZ() const;
  static platform::Vec3 GetFinishPosition(platform::World& world);

  // The sequence index a build uses: the counter (or levelToPlay), and past the last sequence
  // a fresh draw in [5, count); a negative counter (a damaged save) builds sequence 0.
  int chooseSequenceIndex() const;
  int currentLevel() const { return level; }
  const std::vector<LevelPiece>& builtChunks() const { return levelChunks; }

  void onCreated() override;
  void onStart() override;
  void onDestroyed() override;

 private:
  void IncreaseLevelIndex(int useless);
  void SpawnLevelSequence(int currentLevel);
  void ClearLevel();
  // Puts the level's theme (a LevelTheme on this object, if any) on what was just laid.
  void dress();
  // Places a copy at spawnPos and advances spawnPos by the template's length.
  // False when the piece could not be made (the content layer has said why).
  bool place(const LevelPiece& chunk);
  // A level missing a piece (its finish above all) would never end: it is not played.
  void refuseLevel();

  int level = 0;
  platform::Vec3 finishPos{0.0f};
  platform::Vec3 spawnPos{0.0f};
  std::vector<LevelPiece> levelChunks;
};

}  // namespace Corvane
