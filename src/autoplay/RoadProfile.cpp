/*
 * Builds a piece-by-piece record of the crowd while a level is played, and writes it as one JSON
 * line when the level ends. observe lays the pieces out when it meets a new road manager, then
 * compares the count with the previous frame's to fill crowd and lost. close must run before
 * toJson, since it fills the final slot and clears the unreached marks.
 */
#include "autoplay/RoadProfile.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "autoplay/Autoplay.h"
#include "level/RoadChunk.h"
#include "level/RoadManager.h"
#include "platform/app/App.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "squad/SquadController.h"

namespace game {

void RoadProfile::observe(platform::World& world) {
  using State = Corvane::UIManager::GameState;
  auto* road = Corvane::RoadManager::statics(world).instance;
  auto* squad = world.findComponent<SquadController>();
  if (!road || !squad) return;
  if (road != road_) {
    // A fresh game scene: lay the pieces out from what the road manager placed.
    road_ = road;
    running_ = false;
    pieces.clear();
    starts.clear();
    crowd.clear();
    lost.clear();
    const platform::GameObject& parent = road->gameObject();
    const auto& built = road->builtChunks();
    for (size_t i = 0; i < parent.childCount() && i < built.size(); ++i) {
      const platform::GameObject* piece = parent.child(i);
      if (!piece->getComponent<Corvane::RoadChunk>()) continue;
      pieces.push_back(built[i].name);
      starts.push_back(piece->position().z);
    }
    if (starts.empty()) return;
    // The extra slot holds the crowd at the end; -1 marks a start not yet reached, so line by line
    // the first count seen there is the one kept.
    crowd.assign(starts.size() + 1, -1);
    lost.assign(starts.size(), 0);
  }
  if (starts.empty()) return;
  const State state = Corvane::UIManager::statics(world).gameState;
  const int count = ConstanceGame::of(world).CURRENT_PLAYER;
  if (!running_) {
    if (state != State::GAME) return;
    running_ = true;
    lastCount_ = count;
  }
  const float z = squad->gameObject().position().z;
  for (size_t i = 0; i < starts.size(); ++i) {
    if (crowd[i] < 0 && z >= starts[i]) crowd[i] = count;
  }
  if (count < lastCount_ && (state == State::GAME || state == State::GAMEOVER)) {
    // Finds the last piece whose start is not beyond z, which needs starts in ascending order.
    // With starts 0, 30 and 60 and z 45, at points to index 2 and the loss goes to piece 1.
    const auto at = std::upper_bound(starts.begin(), starts.end(), z);
    const size_t piece = at == starts.begin() ? 0 : size_t(at - starts.begin()) - 1;
    lost[piece] += lastCount_ - count;
  }
  lastCount_ = count;
}

void RoadProfile::close(int runnersAtEnd) {
  if (crowd.empty()) return;
  crowd.back() = runnersAtEnd;
  for (int& c : crowd) c = std::max(c, 0);
  running_ = false;
}

std::string RoadProfile::toJson(int level, unsigned long long seed) const {
  nlohmann::json j = {{"level", level}, {"seed", seed}, {"pieces", pieces}, {"starts", starts},
                      {"crowd", crowd}, {"lost", lost}};
  return j.dump();
}

void attachRoadProfile(platform::AppHooks& hooks, Autoplay& autoplay, std::ostream& out, unsigned long long seed) {
  // The earlier hook is kept and called after observe, so the profile reads the world before that
  // hook acts on it.
  auto before = std::move(hooks.beforeFrame);
  hooks.beforeFrame = [before, &autoplay, &out, seed, profile = RoadProfile(), written = 0](
                          platform::World& world) mutable {
    profile.observe(world);
    if (before) before(world);
    for (; written < autoplay.levelsEnded(); ++written) {
      const auto& report = autoplay.lastReport();
      profile.close(report.runnersAtEnd);
      out << profile.toJson(report.level, seed) << std::endl;
    }
  };
}

}  // namespace game
