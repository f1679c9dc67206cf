#include "autoplay/Autoplay.h"

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>

#include "flow/LevelCompleteControl.h"
#include "level/BonusUtils.h"
#include "level/Door.h"
#include "level/TriggerLockControl.h"
#include "platform/app/App.h"
#include "platform/core/GameObject.h"
#include "platform/core/Services.h"
#include "platform/core/World.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/store/Store.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "squad/SlideInput.h"
#include "squad/SquadController.h"
#include "squad/SquadDetection.h"
#include "squad/SquadFormation.h"

namespace game {

namespace {

// Frames a new scene runs before the autoplay acts, so that every first-frame hook has run
// (the game state is stale until the screen controller's first frame).
constexpr int kSettleFrames = 10;
constexpr float kGateLookAhead = 30.0f;
constexpr float kLaneStep = 0.25f;
constexpr float kObstacleMargin = 0.3f;
constexpr float kGiftAlignment = 0.35f;
constexpr int kGiftPatienceFrames = 600;
constexpr float kProbeDistances[] = {1.0f, 2.5f, 4.0f, 5.5f, 7.0f, 8.5f};

int crowdAfter(const Bonus& bonus, int crowd) { return crowd + BonusUtils::GetRunnersAmountToAdd(crowd, bonus); }

}  // namespace

void Autoplay::beforeFrame(platform::World& world) {
  if (world.sceneName() != scene_) onSceneChanged(world);
  if (++framesInScene_ < kSettleFrames) return;
  if (waitForAd(world)) return;
  if (scene_ == "MainMenu") {
    if (!acceptConsent(world)) tapButton(world, "PressPlay");
    return;
  }
  if (scene_ == "Shop") {
    shop_.inShopScene(world);
    return;
  }
  if (scene_ != "Main") return;
  // "LEVEL" changes only at level complete, so the level shown is read once per game scene.
  if (levelShown_ == 0) levelShown_ = platform::Services::store().getInt("LEVEL", 0) + 1;
  switch (Corvane::UIManager::gameState) {
    case Corvane::UIManager::GameState::MENU:
      if (const char* errand = shop_.errandInMenu(world))
        tapButton(world, errand);
      else
        tapButton(world, "SetGame");
      break;
    case Corvane::UIManager::GameState::SHOP: shop_.inItemShop(world); break;
    case Corvane::UIManager::GameState::GAME: playRun(world); break;
    case Corvane::UIManager::GameState::LEVELCOMPLETE: watchEnd(world, true); break;
    case Corvane::UIManager::GameState::GAMEOVER: watchEnd(world, false); break;
    default: break;
  }
}

bool Autoplay::levelEnded() {
  if (pendingEnds_ == 0) return false;
  --pendingEnds_;
  return true;
}

void Autoplay::onSceneChanged(platform::World& world) {
  scene_ = world.sceneName();
  framesInScene_ = 0;
  giftFrames_ = 0;
  endSeenAt_ = -1.0;
  x3PressedAt_ = -1.0;
  adSeenAt_ = -1.0;
  x3Pressing_ = false;
  endRecorded_ = false;
  tapping_ = false;
  levelShown_ = 0;
  runStartedAt_ = -1.0;
  runnersAtFinish_ = 0;
  mostRunners_ = 0;
  shop_.sceneChanged();
  if (pointer_ == Pointer::Down) release(world);
}

void Autoplay::press(platform::World& world, platform::Vec2 at) {
  world.input().injected().touchDown(at);
  pointer_ = Pointer::Down;
  pressAt_ = at;
}

void Autoplay::release(platform::World& world) {
  world.input().injected().touchUp(pressAt_);
  pointer_ = Pointer::Up;
}

std::optional<platform::Vec2> Autoplay::buttonCentre(platform::World& world, const char* method) {
  for (auto* button : world.findComponents<platform::Button>()) {
    const auto& bindings = button->onClick.bindings;
    const bool bound =
        std::any_of(bindings.begin(), bindings.end(), [method](const auto& b) { return b.methodName == method; });
    auto* rect = button->gameObject().getComponent<platform::RectTransform>();
    if (bound && rect) return rect->worldRect().center();
  }
  return std::nullopt;
}

void Autoplay::tapButton(platform::World& world, const char* method) {
  if (pointer_ == Pointer::Down) {
    tapAt(world, pressAt_);
    return;
  }
  if (auto centre = buttonCentre(world, method)) tapAt(world, *centre);
}

void Autoplay::tapAt(platform::World& world, platform::Vec2 at) {
  if (pointer_ == Pointer::Down) {
    release(world);  // a tap's release, or the end of a slide before the tap
    tapping_ = false;
    return;
  }
  press(world, at);
  tapping_ = true;
}

bool Autoplay::waitForAd(platform::World& world) {
  const double now = world.time().time;
  if (!world.find("AdFullScreen")) {
    const bool lingering = adSeenAt_ >= 0.0 && now - adSeenAt_ < kAfterAdSeconds;
    if (lingering && pointer_ == Pointer::Down) {
      release(world);
      tapping_ = false;
    }
    return lingering;
  }
  adSeenAt_ = now;
  if (pointer_ == Pointer::Down && !tapping_) release(world);  // a slide cut short by the ad
  if (platform::GameObject* close = world.find("AdClose")) {
    if (auto* rect = close->getComponent<platform::RectTransform>()) tapAt(world, rect->worldRect().center());
  } else if (pointer_ == Pointer::Down) {
    release(world);
    tapping_ = false;
  }
  return true;
}

bool Autoplay::acceptConsent(platform::World& world) {
  auto* panel = world.find("GDPR");
  auto* canvas = panel ? panel->getComponent<platform::Canvas>() : nullptr;
  if (!canvas || !canvas->enabled() || panel->destroying()) return false;
  tapButton(world, "ClosePanel");
  return true;
}

void Autoplay::playRun(platform::World& world) {
  auto* controller = world.findComponent<SquadController>();
  if (!controller) return;
  measureRun(world);
  auto* lock = world.findComponent<TriggerLockControl>();
  if (ConstanceGame::IS_TRIGGER_BONUS && lock && lock->count == 0 && tapForGift(world)) return;
  steer(world, controller->gameObject());
}

bool Autoplay::tapForGift(platform::World& world) {
  if (pointer_ == Pointer::Down) {
    release(world);
    return true;
  }
  auto* lock = world.findComponent<TriggerLockControl>();
  const platform::GameObject* zone = world.find("PlaneBonus1");
  const bool aligned = zone && std::fabs(lock->gameObject().position().x - zone->position().x) < kGiftAlignment;
  if (!aligned && ++giftFrames_ < kGiftPatienceFrames) return true;
  // The tap is also the press that steering goes on from.
  auto* controller = world.findComponent<SquadController>();
  press(world, platform::Vec2(world.input().screenWidth() / 2, world.input().screenHeight() / 2));
  pressAnchorX_ = controller->gameObject().position().x;
  return true;
}

void Autoplay::steer(platform::World& world, platform::GameObject& squad) {
  auto* controller = squad.getComponent<SquadController>();
  auto* slide = squad.getComponent<Corvane::SlideInput>();
  if (!slide || !slide->isActiveAndEnabled() || !controller->squadFormation) return;
  const float screenW = float(world.input().screenWidth());
  if (pointer_ == Pointer::Up) {
    press(world, platform::Vec2(std::floor(screenW / 2.0f), std::floor(world.input().screenHeight() / 2.0f)));
    pressAnchorX_ = squad.position().x;
    return;
  }
  const float target = chooseLane(world, squad, controller->squadFormation->GetSquadRadius());
  const float unitsPerSlide = controller->moveCoefficient * slide->slideCoefficient.x / screenW;
  if (unitsPerSlide == 0.0f) return;
  const float px = std::clamp(pressAt_.x + (target - pressAnchorX_) / unitsPerSlide, 0.0f, screenW - 1.0f);
  world.input().injected().touchMove(platform::Vec2(px, pressAt_.y));
}

float Autoplay::chooseLane(platform::World& world, const platform::GameObject& squad, float squadRadius) {
  auto* controller = squad.getComponent<SquadController>();
  const platform::Vec3 at = squad.position();
  const float half = std::max(0.0f, controller->platformWidth * 0.5f - squadRadius);
  const float preferred = std::clamp(bestGateX(world, at.z).value_or(at.x), -half, half);
  float best = preferred;
  float bestDistance = INFINITY;
  for (float x = -half; x <= half + 1e-4f; x += kLaneStep) {
    const float distance = std::fabs(x - preferred);
    if (distance < bestDistance && !laneBlocked(world, x, at.z, squadRadius + kObstacleMargin)) {
      best = x;
      bestDistance = distance;
    }
  }
  return best;
}

std::optional<float> Autoplay::bestGateX(platform::World& world, float squadZ) {
  const Door* nearest = nullptr;
  float nearestZ = INFINITY;
  for (auto* door : world.findComponents<Door>()) {
    const float z = door->gameObject().position().z;
    const bool open = std::any_of(door->doorsColliders.begin(), door->doorsColliders.end(),
                                  [](auto* c) { return c && c->enabled(); });
    if (open && z > squadZ - 0.5f && z < squadZ + kGateLookAhead && z < nearestZ) {
      nearest = door;
      nearestZ = z;
    }
  }
  if (!nearest) return std::nullopt;
  const int crowd = ConstanceGame::CURRENT_PLAYER;
  const bool right = crowdAfter(nearest->rightBonus, crowd) >= crowdAfter(nearest->leftBonus, crowd);
  for (auto* gate : nearest->doorsColliders) {
    if (gate && (gate->gameObject().position().x > 0.0f) == right) return gate->gameObject().position().x;
  }
  return std::nullopt;
}

bool Autoplay::laneBlocked(platform::World& world, float x, float z, float radius) {
  auto* detection = world.findComponent<SquadDetection>();
  if (!detection) return false;
  auto& physics = platform::PhysicsSystem::in(world);
  for (float ahead : kProbeDistances) {
    if (physics.overlapSphere(platform::Vec3(x, 0.5f, z + ahead), radius, detection->obstacleLayer, hits_) > 0)
      return true;
  }
  return false;
}

void Autoplay::watchEnd(platform::World& world, bool complete) {
  if (pointer_ == Pointer::Down && !tapping_) release(world);
  const double now = world.time().time;
  if (endSeenAt_ < 0.0) endSeenAt_ = now;
  if (now - endSeenAt_ < kEndScreenSeconds) return;
  auto* control = LevelCompleteControl::instance;
  const bool x3Offered = complete && pressX3 && control && control->X3Coin_Btn && control->X3Coin_Btn->activeSelf();
  if (x3Offered && x3PressedAt_ < 0.0) {
    if (pointer_ == Pointer::Down) {
      const bool ours = x3Pressing_;
      release(world);
      tapping_ = false;
      x3Pressing_ = false;
      if (ours) x3PressedAt_ = now;
    } else if (auto centre = buttonCentre(world, "PressX3Coin_VideoAds")) {
      press(world, *centre);
      tapping_ = true;
      x3Pressing_ = true;
    }
    return;
  }
  if (x3PressedAt_ >= 0.0 && now - x3PressedAt_ < kVideoStartSeconds) return;
  if (!endRecorded_) {
    finishReport(world, complete);
    recordLevelEnd(complete);
    endRecorded_ = true;
  }
  tapButton(world, complete ? "NextLevelButtonCallback" : "RetryButtonCallback");
}

void Autoplay::recordLevelEnd(bool complete) {
  const int paid = complete && LevelCompleteControl::instance ? LevelCompleteControl::instance->totalCoin : 0;
  const int balance = platform::Services::store().getInt("COINS", 0);
  std::string video;
  if (complete && pressX3) {
    const auto* button = LevelCompleteControl::instance ? LevelCompleteControl::instance->X3Coin_Btn : nullptr;
    const bool tripled = button && !button->activeSelf();
    video = ", with the video " + (tripled ? std::to_string(3 * paid) : std::string("none (no video)"));
  }
  lastLine_ = "level " + std::to_string(levelShown_) + ": " + (complete ? "complete" : "game over") + ", runners " +
              std::to_string(ConstanceGame::CURRENT_PLAYER) + ", coins paid " + std::to_string(paid) + video +
              ", balance " + std::to_string(balance) + shop_.takeReport();
  ++levelsEnded_;
  ++pendingEnds_;
}

void Autoplay::measureRun(platform::World& world) {
  if (runStartedAt_ < 0.0) runStartedAt_ = world.time().time;
  mostRunners_ = std::max(mostRunners_, ConstanceGame::CURRENT_PLAYER);
  if (runnersAtFinish_ == 0 && ConstanceGame::IS_TRIGGER_BONUS && !ConstanceGame::IS_TRIGGER_TOWER)
    runnersAtFinish_ = ConstanceGame::CURRENT_PLAYER;
}

void Autoplay::finishReport(platform::World& world, bool complete) {
  report_ = LevelReport{};
  report_.level = levelShown_;
  report_.complete = complete;
  report_.runnersAtFinish = runnersAtFinish_;
  report_.runnersAtEnd = ConstanceGame::CURRENT_PLAYER;
  report_.mostRunners = mostRunners_;
  for (auto* door : world.findComponents<Door>()) {
    const auto& gates = door->doorsColliders;
    if (!gates.empty() && std::none_of(gates.begin(), gates.end(), [](auto* c) { return c && c->enabled(); }))
      ++report_.gatesTaken;
  }
  report_.coins = complete && LevelCompleteControl::instance ? LevelCompleteControl::instance->totalCoin : 0;
  // The end was seen kEndScreenSeconds ago; the run lasted until then.
  report_.seconds = runStartedAt_ < 0.0 ? 0.0 : std::max(0.0, endSeenAt_ - runStartedAt_);
}

const char* Autoplay::reportHeader() {
  return "level,result,runners_at_finish,runners_at_end,most_runners,gates,coins,seconds,seed";
}

std::string Autoplay::reportRow(const LevelReport& r, uint64_t seed) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", r.seconds);
  return std::to_string(r.level) + "," + (r.complete ? "win" : "loss") + "," + std::to_string(r.runnersAtFinish) + "," +
         std::to_string(r.runnersAtEnd) + "," + std::to_string(r.mostRunners) + "," + std::to_string(r.gatesTaken) +
         "," + std::to_string(r.coins) + "," + seconds + "," + std::to_string(seed);
}

void attachAutoplayReport(platform::AppHooks& hooks, Autoplay& autoplay, std::ostream& report, uint64_t seed) {
  report << Autoplay::reportHeader() << '\n';
  auto printLine = std::move(hooks.beforeFrame);
  int written = 0;
  hooks.beforeFrame = [&autoplay, &report, seed, written, printLine](platform::World& world) mutable {
    printLine(world);
    for (; written < autoplay.levelsEnded(); ++written)
      report << Autoplay::reportRow(autoplay.lastReport(), seed) << std::endl;
  };
}

void attachAutoplay(platform::AppHooks& hooks, Autoplay& autoplay, std::ostream& out, int levels) {
  hooks.drivesInput = true;
  hooks.beforeFrame = [&autoplay, &out](platform::World& world) {
    autoplay.beforeFrame(world);
    if (autoplay.levelEnded()) out << autoplay.lastLevelLine() << std::endl;
  };
  hooks.finished = [&autoplay, levels] { return levels > 0 && autoplay.levelsEnded() >= levels; };
}

}  // namespace game
