/*
 * Builds the current level as a row of road pieces under its own object and keeps the level
 * counter in the store. SpawnLevel chooses a sequence, place puts each piece at spawnPos and moves
 * that point on by the piece's length, and dress applies the theme once the finish piece is down.
 * The pieces are remembered in levelChunks so that RetryLevel can lay the same road again. A level
 * with a piece that cannot be made is refused as a whole.
 */
#include "level/RoadManager.h"

#include <limits>

#include "level/LevelTheme.h"
#include "level/RoadChunk.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Services.h"
#include "platform/core/World.h"
#include "platform/data/Content.h"
#include "platform/data/Reflect.h"
#include "platform/store/Store.h"
#include "run/UIManager.h"

namespace Corvane {

using platform::Vec3;

namespace {
constexpr std::string_view kLevelKey = "LEVEL";
}

void RoadManager::onCreated() { level = platform::Services::of(world()).store().getInt(kLevelKey, 0); }

void RoadManager::onStart() {
  statics(world()).instance = this;
  UIManager::Statics& ui = UIManager::statics(world());
  ui.onLevelCompleteSet.add(this, &RoadManager::IncreaseLevelIndex);
  ui.onNextLevelButtonPressed.add(this, &RoadManager::SpawnLevel);
  ui.onRetryButtonPressed.add(this, &RoadManager::RetryLevel);
  SpawnLevel();
}

void RoadManager::onDestroyed() {
  // The UI events belong to the world and not to this object, so each handler added in onStart is
  // taken off here; one left behind would call into a destroyed manager.
  UIManager::Statics& ui = UIManager::statics(world());
  ui.onLevelCompleteSet.remove(this, &RoadManager::IncreaseLevelIndex);
  ui.onNextLevelButtonPressed.remove(this, &RoadManager::SpawnLevel);
  ui.onRetryButtonPressed.remove(this, &RoadManager::RetryLevel);
  Statics& s = statics(world());
  // Another manager may have registered itself since; its entry must stay.
  if (s.instance == this) s.instance = nullptr;
}

int RoadManager::chooseSequenceIndex() const {
  const int count = int(levelSequences.size());
  const int index = DEBUG ? levelToPlay : level;
  // Past the last sequence a random one is drawn, leaving out those before kFirstRandomSequence:
  // with 8 sequences and a first of 5, level 8 gets 5, 6 or 7. The check at registration keeps
  // this range from being empty.
  if (index >= count) return platform::Random::range(kFirstRandomSequence, count);
  if (index < 0) {
    // Only a damaged save gets here; the player starts over at the first level's road.
    platform::Log::error("RoadManager: stored level " + std::to_string(index) + " is negative; building sequence 0");
    return 0;
  }
  return index;
}

void RoadManager::SpawnLevel() {
  ClearLevel();
  levelChunks.clear();
  spawnPos = Vec3(0.0f);
  SpawnLevelSequence(chooseSequenceIndex());
  dress();
}

void RoadManager::dress() {
  if (auto* theme = gameObject().getComponent<game::LevelTheme>()) theme->Apply(level);
}

bool RoadManager::place(const LevelPiece& chunk) {
  const platform::Quat identity(1.0f, 0.0f, 0.0f, 0.0f);
  platform::GameObject* copy = platform::instantiate(chunk, spawnPos, identity, &gameObject(), chunk.overrides.get());
  if (!copy) return false;  // the content layer has logged why
  if (auto* road = copy->getComponent<RoadChunk>()) {
    spawnPos.z += road->length;
  } else {
    platform::Log::error("RoadManager: template \"" + chunk.name + "\" has no RoadChunk; its length counts as 0");
  }
  return true;
}

void RoadManager::refuseLevel() {
  ClearLevel();
  ++statics(world()).refusedLevels;
  // The counter starts at 0 but is logged from 1; it is widened first because adding 1 to the
  // largest int would overflow.
  platform::Log::info("RoadManager: level " + std::to_string(int64_t(level) + 1) +
                      " is not played without all its road pieces; back to the menu");
  world().loadScene("MainMenu");
}

void RoadManager::SpawnLevelSequence(int currentLevel) {
  bool whole = true;
  for (const auto& chunk : levelSequences.at(size_t(currentLevel)).chunks) {
    // place stands first so that it still runs after a failure, and the missing pieces are logged
    // in one go.
    whole = place(chunk) && whole;
    levelChunks.push_back(chunk);
  }
  const Vec3 finishAt = spawnPos;
  whole = place(LevelPiece{finishChunk, nullptr}) && whole;
  if (!whole) return refuseLevel();
  // Steps back over the finish piece's own length: after three pieces of 10, spawnPos and
  // finishPos are both at z = 30.
  spawnPos = finishAt;
  levelChunks.push_back(LevelPiece{finishChunk, nullptr});
  finishPos = finishAt;
}

void RoadManager::RetryLevel() {
  ClearLevel();
  spawnPos = Vec3(0.0f);
  // The list ends with the finish piece and repeats the earlier choice, so a randomly drawn level
  // comes back with the same road and finishPos still holds.
  for (const auto& chunk : levelChunks) {
    if (!place(chunk)) return refuseLevel();
  }
  dress();
}

void RoadManager::ClearLevel() {
  platform::GameObject& self = gameObject();
  while (self.childCount() > 0) {
    platform::GameObject* first = self.child(0);
    // Detaching is what lowers childCount, so the loop ends even if destroy takes effect later.
    first->setParent(nullptr, true);
    world().destroy(first);
  }
}

void RoadManager::IncreaseLevelIndex(int) {
  // Saturates: a stored counter at the top stays there rather than wrapping negative.
  if (level < std::numeric_limits<int>::max()) ++level;
  // Saved at completion, not when the next level is asked for, so leaving in between keeps the
  // progress.
  platform::Services::of(world()).store().setInt(kLevelKey, level);
}

Vec3 RoadManager::GetFinishLinePosition() const { return finishPos; }
float RoadManager::GetFinishLineZ() const { return finishPos.z; }
Vec3 RoadManager::GetFinishPosition(platform::World& world) {
  const RoadManager* instance = statics(world).instance;
  return instance ? instance->finishPos : Vec3(0.0f);
}

PLATFORM_REGISTER_COMPONENT(RoadManager) {
  t.field("DEBUG", &RoadManager::DEBUG);
  t.field("levelToPlay", &RoadManager::levelToPlay);
  t.field("finishChunk", &RoadManager::finishChunk);
  t.field("levelSequences", &RoadManager::levelSequences);
  t.method("SpawnLevel", &RoadManager::SpawnLevel);
  t.method("RetryLevel", &RoadManager::RetryLevel);
  t.method("GetFinishLinePosition", &RoadManager::GetFinishLinePosition);
  t.method("GetFinishLineZ", &RoadManager::GetFinishLineZ);
  t.check([](const RoadManager& r) -> std::string {
    if (r.levelSequences.size() <= size_t(RoadManager::kFirstRandomSequence))
      return "levelSequences needs more than 5 entries";
    if (r.finishChunk.empty()) return "finishChunk must be set";
    return r.levelToPlay < 0 ? "levelToPlay must not be negative" : "";
  });
}

PLATFORM_RUN_FIELD(RoadManager, RoadManager::Statics, instance);

}  // namespace Corvane
