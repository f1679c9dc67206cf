/*
 * Derives a stage name from the UI state and the run's flags, and prints it from a frame hook when
 * it differs from the last one seen.
 */
#include "autoplay/StageTrace.h"

#include "platform/app/App.h"
#include "platform/core/Services.h"
#include "platform/store/Store.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"

namespace game {

std::string currentStage(platform::World& world) {
  using State = Corvane::UIManager::GameState;
  if (!Corvane::UIManager::statics(world).instance) return "";
  switch (Corvane::UIManager::statics(world).gameState) {
    case State::MENU: return "menu";
    case State::LEVELCOMPLETE: return "complete";
    case State::GAMEOVER: return "gameover";
    case State::SETTINGS: return "settings";
    case State::SHOP: return "shop";
    case State::GAME: break;
  }
  // The flags can overlap, so the order decides: a tower stop wins over a gift or a boss.
  const ConstanceGame& run = ConstanceGame::of(world);
  if (run.IS_TRIGGER_TOWER) return "tower";
  if (run.IS_TRIGGER_BONUS && !run.IS_EXIT_BONUS) return "gift";
  // Past a boss level's line the squad is held without a gift or tower stop.
  if (run.IS_ARC_ARROUND && !run.IS_TRIGGER_BONUS) return "boss";
  return "run";
}

void attachStageTrace(platform::AppHooks& hooks, std::ostream& out) {
  // The earlier hook moves into the closure and still runs first. The stream is held by reference
  // and must outlive the hook.
  auto before = std::move(hooks.beforeFrame);
  hooks.beforeFrame = [before, &out, last = std::string()](platform::World& world) mutable {
    if (before) before(world);
    const std::string stage = currentStage(world);
    if (stage == last) return;
    // Stored even when empty, so returning to the game scene prints its stage again.
    last = stage;
    if (stage.empty()) return;
    out << "stage: " << stage << " level " << platform::Services::of(world).store().getInt("LEVEL", 0) << " frame "
        << world.time().frameCount << std::endl;
  };
}

}  // namespace game
