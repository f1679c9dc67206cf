/*
 * Plays the game by itself through injected touches and reports how each level went. Once per
 * frame beforeFrame picks one action from the scene, any ad on screen and the game state: tap a
 * button, visit a shop, steer a run or watch the end screen. Steering lists the hazards, enemies
 * and nearest gate ahead, scores the lanes across the road and slides the finger towards the best
 * one. Skill changes the horizon, aim and reaction. A single pointer state is shared by taps and
 * slides, so each must release before the other presses. The attach functions at the end hook this
 * into the app.
 */
#include "autoplay/Autoplay.h"

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <memory>
#include <charconv>
#include <ostream>

#include "enemies/Enemy.h"
#include "flow/LevelCompleteControl.h"
#include "level/BonusUtils.h"
#include "level/Door.h"
#include "level/RoadManager.h"
#include "level/TriggerLockControl.h"
#include "platform/app/App.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Services.h"
#include "platform/core/World.h"
#include "platform/physics/Colliders.h"
#include "platform/store/Store.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "squad/Runner.h"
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
constexpr float kGateCommit = 14.0f;  // a gate nearer than this is steered for in earnest
// A gate worth 20 runners counts as 1 while it is far.
constexpr float kFarGateWeight = 0.05f;
constexpr float kRefill = 2.0f;
// Spacing of the lanes tried: a free half width of 4 units gives 65 of them.
constexpr float kLaneStep = 0.125f;
// A runner dies when its centre comes within 0.1 of an obstacle; a little more for safety.
constexpr float kObstacleMargin = 0.25f;
constexpr float kRunnerReach = 0.35f;  // the smallest squad still spans its first slot
// An obstacle stays listed until its far end is this far behind the squad, so that late losses can
// still be matched to it.
constexpr float kBehind = 6.0f;
constexpr float kHazardLookAhead = 18.0f;
constexpr float kHazardStep = 0.04f;
// Sideways speeds up to this count as standing still, which keeps tiny jitters from looking like a
// change of direction.
constexpr float kStillSpeed = 0.05f;
constexpr float kSwayCost = 0.05f;  // runners a unit of sideways travel is worth, against dithering
constexpr float kEnemyCost = 0.5f;
constexpr float kComfort = 0.5f;  // room beyond the margin a careful player keeps
constexpr float kCloseCost = 0.3f;
constexpr float kSideSpeed = 12.0f;  // units per second the squad is taken to move sideways
// Added to a lane that would cost the whole crowd, so that a lane with survivors outweighs it.
constexpr float kRunLost = 1000.0f;
constexpr float kGiftAlignment = 0.35f;
constexpr int kGiftPatienceFrames = 600;
// A novice: how far ahead it weighs hazards, how roughly it aims (units either side, held for a
// while), how fast its finger takes the squad across, and when a gate is plainly the better.
constexpr float kNoviceHazardSeconds = 1.5f;
constexpr float kNoviceAimError = 0.6f;
constexpr float kNoviceAimHeldMin = 0.6f, kNoviceAimHeldMax = 1.6f;
constexpr float kNoviceSideSpeed = 7.0f;
constexpr float kObviousRatio = 1.5f, kObviousMargin = 5.0f;
// A loss this far before or after an obstacle's extent is put down to it.
constexpr float kHazardReach = 1.5f;

int crowdAfter(const Bonus& bonus, int crowd) { return crowd + BonusUtils::GetRunnersAmountToAdd(crowd, bonus); }

// One splitmix64 step: x moves on by a fixed amount and the result is a scrambled copy, so
// repeated calls on the same x give a repeatable series.
uint64_t mixSeed(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

std::optional<Skill> skillNamed(std::string_view name) {
  if (name == "expert") return Skill::Expert;
  if (name == "novice") return Skill::Novice;
  if (name == "idle") return Skill::Idle;
  return std::nullopt;
}

// Gives the names that skillNamed reads back; a value outside the enum also comes out as "expert".
const char* skillName(Skill skill) {
  switch (skill) {
    case Skill::Novice: return "novice";
    case Skill::Idle: return "idle";
    case Skill::Expert: break;
  }
  return "expert";
}

void Autoplay::setSkill(Skill skill, uint64_t seed) {
  skill_ = skill;
  hazardSeconds_ = skill == Skill::Novice ? kNoviceHazardSeconds : 2.5f;
  uint64_t x = seed;
  const uint64_t a = mixSeed(x), b = mixSeed(x);
  // The two 64-bit words become four 32-bit ones. The last has its low bit set, so the state is
  // never all zero whatever the seed.
  rng_ = platform::RandomStream({uint32_t(a), uint32_t(a >> 32), uint32_t(b), uint32_t(b >> 32) | 1u});
}

// The order matters: a refused level ends everything, a scene change resets the state before it is
// used, and an ad is dealt with before anything it may cover.
void Autoplay::beforeFrame(platform::World& world) {
  // A level that cannot be built sends the game back to the menu; pressing play again would
  // loop on it for ever, so the run ends there with a failure.
  if (Corvane::RoadManager::statics(world).refusedLevels > 0) {
    platform::Log::error("autoplay: a level could not be built from its content (see above); stopping");
    world.requestQuit(1);
    return;
  }
  if (world.sceneName() != scene_) onSceneChanged(world);
  // The frame that notices the new scene counts as 1, so frames 1 to 9 only wait and the tenth
  // acts.
  if (++framesInScene_ < kSettleFrames) return;
  if (waitForAd(world)) return;
  if (scene_ == "MainMenu") {
    // While the consent panel is up it takes the taps, and play is pressed only once it is gone.
    if (!acceptConsent(world)) tapButton(world, "PressPlay");
    return;
  }
  if (scene_ == "Shop") {
    shop_.inShopScene(world);
    return;
  }
  if (scene_ != "Main") return;
  // "LEVEL" changes only at level complete, so the level shown is read once per game scene.
  if (levelShown_ == 0) levelShown_ = platform::Services::of(world).store().getInt("LEVEL", 0) + 1;
  switch (Corvane::UIManager::statics(world).gameState) {
    case Corvane::UIManager::GameState::MENU:
      // Shop errands come before the run: SetGame is tapped only when none is left.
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

// Hands out each finished level once: true uses up one pending end, while the total in
// levelsEnded_ stays.
bool Autoplay::levelEnded() {
  if (pendingEnds_ == 0) return false;
  --pendingEnds_;
  return true;
}

// Forgets what belonged to the old scene. Times of -1 mean "not yet", and lastCrowd_ of -1 keeps
// the first measured frame from counting as a loss.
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
  giftSeenAt_ = -1.0;
  choices_.fill(Choice{});
  aimUntil_ = -1.0;
  decidedDoor_ = nullptr;
  encounterCount_ = 0;
  lastCrowd_ = -1;
  shop_.sceneChanged();
  // What was seen belongs to the colliders of the old scene: a new one at a freed one's
  // address must not inherit its motion.
  seen_.clear();
  // The listed colliders point into seen_, which has just been emptied, so the list must go with
  // it; view() fills it again when its version differs from the world's.
  view_.version = 0;
  view_.colliders.clear();
  if (pointer_ == Pointer::Down) release(world);
}

// The press point is kept because release lifts the finger there and steer measures its slide from
// it; moves in between do not change it.
void Autoplay::press(platform::World& world, platform::Vec2 at) {
  world.input().injected().touchDown(at);
  pointer_ = Pointer::Down;
  pressAt_ = at;
}

void Autoplay::release(platform::World& world) {
  world.input().injected().touchUp(pressAt_);
  pointer_ = Pointer::Up;
}

// Finds a button by the method bound to its click, not by its object's name. The first match that
// has a rect wins, and none gives nullopt.
std::optional<platform::Vec2> Autoplay::buttonCentre(platform::World& world, const char* method) {
  buttons_.clear();
  for (platform::GameObject* root : world.roots()) root->getComponentsInChildren(buttons_);
  for (platform::Button* button : buttons_) {
    const auto& bindings = button->onClick.bindings;
    const bool bound =
        std::any_of(bindings.begin(), bindings.end(), [method](const auto& b) { return b.methodName == method; });
    auto* rect = button->gameObject().getComponent<platform::RectTransform>();
    if (bound && rect) return rect->worldRect().center();
  }
  return std::nullopt;
}

// A tap takes two calls, a press and then a release. With the finger down the button is not looked
// up again, so the release still comes if the button has vanished meanwhile.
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

// True while an ad is on screen and for kAfterAdSeconds after it was last seen, which holds back
// all other play. A finger still down once the ad has gone is lifted during that wait.
bool Autoplay::waitForAd(platform::World& world) {
  const double now = world.time().time;
  if (!view(world).adFullScreen) {
    const bool lingering = adSeenAt_ >= 0.0 && now - adSeenAt_ < kAfterAdSeconds;
    if (lingering && pointer_ == Pointer::Down) {
      release(world);
      tapping_ = false;
    }
    return lingering;
  }
  adSeenAt_ = now;
  // With the slide lifted here, the close button can be pressed in this same frame.
  if (pointer_ == Pointer::Down && !tapping_) release(world);  // a slide cut short by the ad
  if (platform::GameObject* close = view(world).adClose) {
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
  // A panel already on its way out counts as gone, so it is not tapped again.
  if (!canvas || !canvas->enabled() || panel->destroying()) return false;
  tapButton(world, "ClosePanel");
  return true;
}

void Autoplay::playRun(platform::World& world) {
  auto* controller = view(world).controller;
  if (!controller) return;
  auto* lock = view(world).lock;
  // The gift can be tapped once the squad is in the bonus area and the lock's count has reached
  // zero.
  const bool giftOpen = ConstanceGame::of(world).IS_TRIGGER_BONUS && lock && lock->count == 0;
  if (skill_ == Skill::Idle) {
    // Seen only to put losses down to their hazards.
    lookAhead(world, controller->gameObject().position().z);
    measureRun(world);
    if (giftOpen) {
      tapForGift(world);
    } else if (pointer_ == Pointer::Down) {
      release(world);
      tapping_ = false;
    }
    return;
  }
  // Runs before steer lists the hazards again, so a loss is matched against those the previous
  // frame saw.
  measureRun(world);
  if (giftOpen && tapForGift(world)) return;
  steer(world, controller->gameObject());
}

// Returns true on each path, so steering rests as long as the gift is open. A finger left over
// from steering is lifted first, because the gift needs a fresh press. The caller has already made
// sure that the lock exists.
bool Autoplay::tapForGift(platform::World& world) {
  if (pointer_ == Pointer::Down) {
    release(world);
    return true;
  }
  if (skill_ == Skill::Expert) {
    auto* lock = view(world).lock;
    const platform::GameObject* zone = world.find("PlaneBonus1");
    const bool aligned = zone && std::fabs(lock->gameObject().position().x - zone->position().x) < kGiftAlignment;
    // Only unaligned frames are counted, and the 600th taps anyway, so a lock that never lines up,
    // or a missing zone, cannot stall the run.
    if (!aligned && ++giftFrames_ < kGiftPatienceFrames) return true;
  } else {
    // No aiming: the tap comes when it comes.
    const double now = world.time().time;
    // The delay is drawn once, when the gift is first seen; drawing it each frame would keep
    // moving the moment of the tap.
    if (giftSeenAt_ < 0.0) {
      giftSeenAt_ = now;
      giftDelay_ = rng_.range(kGiftTapEarliest, kGiftTapLatest);
    }
    if (now - giftSeenAt_ < giftDelay_) return true;
  }
  // The tap is also the press that steering goes on from.
  auto* controller = view(world).controller;
  press(world, platform::Vec2(world.input().screenWidth() / 2, world.input().screenHeight() / 2));
  pressAnchorX_ = controller->gameObject().position().x;
  return true;
}

// Steers by dragging relative to a press. The first call only puts the finger down at mid-screen
// and notes the squad's x; later calls move it to where the chosen lane should bring the squad.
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
  float target = chooseLane(world, squad, controller->squadFormation->GetSquadRadius());
  if (skill_ == Skill::Novice) target = noviceTarget(world, target, squad.position().x);
  // World units per pixel of slide. With coefficients 2 and 10 on a 1000 pixel screen that is
  // 0.02, so a lane 1 unit right of the anchor puts the finger 50 pixels right of the press.
  const float unitsPerSlide = controller->moveCoefficient * slide->slideCoefficient.x / screenW;
  // A zero coefficient would make the division below meaningless.
  if (unitsPerSlide == 0.0f) return;
  // The finger cannot leave the screen, so a lane further away is approached only as far as the
  // edge allows.
  const float px = std::clamp(pressAt_.x + (target - pressAnchorX_) / unitsPerSlide, 0.0f, screenW - 1.0f);
  world.input().injected().touchMove(platform::Vec2(px, pressAt_.y));
}

// Turns the ideal lane into a novice's: acted on late, aimed a little off and reached at a limited
// speed. The choices go into a ring that overwrites its oldest entry, and the newest one at least
// kNoviceReaction old is followed.
float Autoplay::noviceTarget(platform::World& world, float chosen, float squadX) {
  const double now = world.time().time;
  choices_[nextChoice_] = Choice{now, chosen};
  nextChoice_ = (nextChoice_ + 1) % choices_.size();
  // What was chosen a reaction time ago; until then, the squad stays where it is.
  float seen = squadX;
  double seenAt = -1.0;
  for (const Choice& c : choices_) {
    if (c.at >= 0.0 && c.at <= now - kNoviceReaction && c.at > seenAt) {
      seenAt = c.at;
      seen = c.x;
    }
  }
  if (seenAt < 0.0) finger_ = squadX;
  // The error is held for 0.6 to 1.6 seconds; a new one each frame would be a tremble rather than
  // a misjudged aim.
  if (now >= aimUntil_) {
    aimError_ = rng_.range(-kNoviceAimError, kNoviceAimError);
    aimUntil_ = now + rng_.range(kNoviceAimHeldMin, kNoviceAimHeldMax);
  }
  // At 60 frames per second this is about 0.12 units a frame.
  const float step = kNoviceSideSpeed * world.time().deltaTime;
  finger_ += std::clamp(seen + aimError_ - finger_, -step, step);
  return finger_;
}

// Decides once per door, since a new toss each frame would make the squad swing between the gates.
// It reads both gains from gate_, which must be filled before the call.
void Autoplay::noviceGateChoice(const Door& door) {
  if (decidedDoor_ == &door) return;
  decidedDoor_ = &door;
  const float hi = std::max(gate_->rightGain, gate_->leftGain), lo = std::min(gate_->rightGain, gate_->leftGain);
  // With gains of 20 and 10 the bar is 1.5 * 10 + 5 = 20, so the better gate is plain; 19 against
  // 10 is left to a coin toss. A losing gate counts as 0 here, so 5 against -3 is plain too.
  const bool obvious = hi >= kObviousRatio * std::max(lo, 0.0f) + kObviousMargin;
  preferRight_ = obvious ? gate_->rightGain > gate_->leftGain : rng_.value() < 0.5f;
}

// Tries lanes across the free width and returns the one with the best gate gain less hazards and
// sideways travel, all measured in runners.
float Autoplay::chooseLane(platform::World& world, const platform::GameObject& squad, float squadRadius) {
  auto* controller = squad.getComponent<SquadController>();
  const platform::Vec3 at = squad.position();
  roadHalf_ = controller->platformWidth * 0.5f;
  lookAhead(world, at.z);
  // The squad stands still at a tower or the gift area: nothing ahead comes nearer.
  const bool held = ConstanceGame::of(world).IS_TRIGGER_BONUS;
  const int crowd = ConstanceGame::of(world).CURRENT_PLAYER;
  // Zero speed makes laneCost return nothing for each lane.
  const float speed = held ? 0.0f : controller->moveSpeed;
  const int shown = int(controller->squadFormation->gameObject().childCount());
  // Keeps the whole squad on the road; one wider than the road is left with the middle lane only.
  const float half = std::max(0.0f, roadHalf_ - squadRadius);
  float best = std::clamp(at.x, -half, half);
  float bestScore = -INFINITY;
  // The small allowance keeps rounding in the repeated steps from dropping the rightmost lane.
  for (float x = -half; x <= half + 1e-4f; x += kLaneStep) {
    const float score = gateGain(x, squadRadius) - laneCost(at.x, x, at.z, squadRadius, speed, shown, crowd) -
                        kSwayCost * std::fabs(x - at.x);
    // Being strict, this gives a tie to the lane further left.
    if (score > bestScore) {
      best = x;
      bestScore = score;
    }
  }
  return best;
}

// Gathers the scene's objects again only when the world's structure version has changed. Enabling
// and activity are not part of the cache, so users of the lists test them each time.
const Autoplay::SceneView& Autoplay::view(platform::World& world) {
  if (view_.version == world.structureVersion()) return view_;
  SceneView& v = view_;
  v.version = world.structureVersion();
  v.controller = world.findComponent<SquadController>();
  v.detection = world.findComponent<SquadDetection>();
  v.lock = world.findComponent<TriggerLockControl>();
  v.adFullScreen = world.find("AdFullScreen");
  v.adClose = world.find("AdClose");
  colliderScratch_.clear();
  v.enemies.clear();
  v.doors.clear();
  // Inactive ones too, skipped while inactive: the lists then stop growing once the level is
  // built, whatever its pools bring out later.
  for (platform::GameObject* root : world.roots()) {
    root->getComponentsInChildren(colliderScratch_, true);
    root->getComponentsInChildren(v.enemies, true);
    root->getComponentsInChildren(v.doors, true);
  }
  v.colliders.clear();
  for (platform::Collider* collider : colliderScratch_) {
    using platform::GameObject;
    // The shape is settled once here, which lets lookAhead cast without testing the type each
    // frame.
    const Shape shape = GameObject::as<platform::BoxCollider>(collider)       ? Shape::Box
                        : GameObject::as<platform::SphereCollider>(collider)  ? Shape::Sphere
                        : GameObject::as<platform::CapsuleCollider>(collider) ? Shape::Capsule
                                                                              : Shape::Other;
    // A collider already known keeps its Seen entry, so its motion history survives the rebuild.
    v.colliders.push_back({collider, &seen_.try_emplace(collider).first->second, shape});
  }
  return v;
}

// Refreshes the hazards, enemies and gate that the lane scoring reads, and tracks sideways motion
// from one call to the next. Without a SquadDetection there is no obstacle layer to go by, so all
// three stay empty.
void Autoplay::lookAhead(platform::World& world, float squadZ) {
  ahead_.clear();
  enemies_.clear();
  gate_.reset();
  const SceneView& scene = view(world);
  const SquadDetection* detection = scene.detection;
  if (!detection) return;
  const float dt = world.time().deltaTime;
  for (const Listed& listed : scene.colliders) {
    const platform::Collider* collider = listed.collider;
    // Disabled, inactive or other-layer colliders are passed over, and their tracked motion is
    // left as it was.
    if (!collider->enabled() || !collider->gameObject().activeInHierarchy() ||
        !detection->obstacleLayer.contains(collider->gameObject().layer()))
      continue;
    const platform::GameObject& object = collider->gameObject();
    const platform::Vec3 scale = object.lossyScale();
    platform::Vec3 half(0.5f);
    switch (listed.shape) {
      case Shape::Box: {
        const auto* box = static_cast<const platform::BoxCollider*>(collider);
        half = platform::Vec3(std::fabs(box->size().x * scale.x), std::fabs(box->size().y * scale.y),
                              std::fabs(box->size().z * scale.z)) *
               0.5f;
        break;
      }
      case Shape::Sphere: {
        const auto* sphere = static_cast<const platform::SphereCollider*>(collider);
        // A sphere grows with its largest axis scale, while the capsule below uses only x and z,
        // its cross-section.
        half =
            platform::Vec3(sphere->radius() * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)}));
        break;
      }
      case Shape::Capsule: {
        const auto* capsule = static_cast<const platform::CapsuleCollider*>(collider);
        half = platform::Vec3(capsule->radius() * std::max(std::fabs(scale.x), std::fabs(scale.z)));
        break;
      }
      case Shape::Other: break;
    }
    const platform::Vec3 centre = object.position() + collider->center() * scale;
    Seen& s = *listed.seen;
    if (!s.known) {
      s.known = true;
      s.lowest = s.highest = centre.x;
    } else if (dt > 0.0f) {
      const float v = (centre.x - s.x) / dt;
      // Opposite signs, both faster than a standstill, mean the obstacle has reversed. From then
      // on the ends seen so far are taken as its real range: moving 1.0, 1.1, 1.0 marks it turned
      // on the third sight.
      if (std::fabs(v) > kStillSpeed && std::fabs(s.velocity) > kStillSpeed && (v > 0.0f) != (s.velocity > 0.0f))
        s.turned = true;
      s.velocity = v;
    }
    s.x = centre.x;
    s.halfX = half.x;
    s.zMin = centre.z - half.z;
    s.zMax = centre.z + half.z;
    s.lowest = std::min(s.lowest, s.x);
    s.highest = std::max(s.highest, s.x);
    // With the squad at z 100, an obstacle counts if it ends beyond 94 and starts before 118.
    if (s.zMax > squadZ - kBehind && s.zMin < squadZ + kHazardLookAhead) ahead_.push_back(&s);
  }
  for (const Enemy* enemy : scene.enemies) {
    if (!enemy->gameObject().activeInHierarchy()) continue;
    const float z = enemy->gameObject().position().z;
    // Towers, enemies that already have a target and those behind the squad do not influence the
    // lane.
    if (enemy->typeEnemy == TYPE_ENEMY::TOWER || enemy->targetRunner || z < squadZ || z > squadZ + kHazardLookAhead)
      continue;
    enemies_.push_back(enemy->gameObject().position());
    enemyReach_ = enemy->detectionDistance;
  }
  const Door* nearest = nullptr;
  for (const Door* door : scene.doors) {
    if (!door->gameObject().activeInHierarchy()) continue;
    const float z = door->gameObject().position().z;
    // A door is still to be taken while at least one of its gate colliders is enabled.
    const bool open = std::any_of(door->doorsColliders.begin(), door->doorsColliders.end(),
                                  [](auto* c) { return c && c->enabled(); });
    if (open && z > squadZ - 0.5f && z < squadZ + kGateLookAhead &&
        (!nearest || z < nearest->gameObject().position().z))
      nearest = door;
  }
  if (!nearest) return;
  const int crowd = ConstanceGame::of(world).CURRENT_PLAYER;
  GateView g;
  g.distance = nearest->gameObject().position().z - squadZ;
  // The net change in runners: a bonus that turns 10 into 25 is worth 15, and a gate that takes
  // runners away is negative.
  g.rightGain = float(crowdAfter(nearest->rightBonus, crowd) - crowd);
  g.leftGain = float(crowdAfter(nearest->leftBonus, crowd) - crowd);
  if (skill_ == Skill::Novice) {
    // noviceGateChoice needs both gains, so they are stored before the unchosen one is zeroed in
    // g; the assignment at the end then replaces this copy.
    gate_ = g;
    noviceGateChoice(*nearest);
    // The other gate is not weighed at all.
    (preferRight_ ? g.leftGain : g.rightGain) = 0.0f;
  }
  // Starting at infinity means that a side without a box collider can never be touched.
  g.rightInner = INFINITY;
  g.leftInner = -INFINITY;
  for (auto* gate : nearest->doorsColliders) {
    auto* box = gate ? platform::GameObject::as<platform::BoxCollider>(gate) : nullptr;
    if (!box) continue;
    const float x = gate->gameObject().position().x + box->center().x * gate->gameObject().lossyScale().x;
    const float halfWidth = std::fabs(box->size().x * gate->gameObject().lossyScale().x) * 0.5f;
    // The sign of x tells the sides apart, and the edge nearest the middle is kept: a right gate
    // centred at 2 and 3 wide has its inner edge at 0.5.
    if (x > 0.0f)
      g.rightInner = std::min(g.rightInner, x - halfWidth);
    else
      g.leftInner = std::max(g.leftInner, x + halfWidth);
  }
  gate_ = g;
}

// What the lane earns at the nearest gate. With inner edges at -0.5 and 0.5, a squad of radius 1
// at x 0 touches both, so gains of 20 and 5 count as 5.
float Autoplay::gateGain(float x, float radius) const {
  if (!gate_) return 0.0f;
  const bool right = x + radius > gate_->rightInner;
  const bool left = x - radius < gate_->leftInner;
  // Touching both, the squad cannot tell which counts: count on the worse.
  const float gain = right && left ? std::min(gate_->rightGain, gate_->leftGain)
                     : right       ? gate_->rightGain
                     : left        ? gate_->leftGain
                                   : 0.0f;
  // A far gate only leans the choice: the hazards before it come first, and there is time to
  // turn to it after them.
  return gate_->distance < kGateCommit ? gain : kFarGateWeight * gain;
}

namespace {

// Where an obstacle moving at v is after t seconds, turning back at lo and hi.
float predictX(float x, float v, float lo, float hi, float t) {
  const float span = hi - lo;
  if (std::fabs(v) <= kStillSpeed || span <= 0.01f) return x;
  // Unfolds the way there and back into one stretch of 2 * span, then mirrors its second half.
  // From x 1 at speed 2 between 0 and 3, after 2 seconds u is 5, which folds to 6 - 5 = 1: out to
  // 3 and back.
  float u = std::fmod(x - lo + v * t, 2.0f * span);
  // fmod keeps the sign of a leftward move, so a negative remainder is shifted into the range
  // first.
  if (u < 0.0f) u += 2.0f * span;
  return lo + (u <= span ? u : 2.0f * span - u);
}

}  // namespace

// The runners a lane is expected to cost. Each listed obstacle is followed in small time steps
// while the squad, taken as a circle, goes by; enemies within reach add a flat amount.
float Autoplay::laneCost(float fromX, float x, float squadZ, float radius, float speed, int shown, int crowd) const {
  // Standing still brings nothing nearer, and the times below divide by the speed.
  if (speed <= 0.0f) return 0.0f;
  const float r = std::max(radius, kRunnerReach);
  float cost = 0.0f;
  for (const Seen* s : ahead_) {
    const float zLo = s->zMin - kObstacleMargin, zHi = s->zMax + kObstacleMargin;
    // From the squad's front reaching the obstacle to its rear leaving it. At z 0 with radius 1
    // and speed 6, an obstacle from 10 to 11 is widened to 9.75 to 11.25 and matters from about
    // 1.46 to 2.04 seconds.
    const float t0 = std::max(0.0f, (zLo - (squadZ + r)) / speed);
    const float t1 = (zHi - (squadZ - r)) / speed;
    // Skips what is already behind and what lies beyond the player's horizon, 1.5 seconds for a
    // novice and 2.5 otherwise.
    if (t1 < 0.0f || t0 > hazardSeconds_) continue;
    // Unseen ends: a moving obstacle is taken to run on to the road's edge.
    const float lo = s->turned ? s->lowest : (s->velocity < 0.0f ? -roadHalf_ : s->lowest);
    const float hi = s->turned ? s->highest : (s->velocity > 0.0f ? roadHalf_ : s->highest);
    float worst = 0.0f, close = 0.0f;
    for (float t = t0; t <= t1; t += kHazardStep) {
      const float cz = squadZ + speed * t;
      const float dz = std::max({0.0f, zLo - cz, cz - zHi});
      if (dz >= r + kComfort) continue;
      // The squad is on its way sideways meanwhile.
      const float cx = fromX + std::clamp(x - fromX, -kSideSpeed * t, kSideSpeed * t);
      // Half the circle's width at this distance along the road: radius 1 and dz 0.6 give 0.8, and
      // beyond the radius it is 0.
      const float chord = std::sqrt(std::max(0.0f, r * r - dz * dz));
      const float ox = predictX(s->x, s->velocity, lo, hi, t);
      // Clear space between squad and obstacle on whichever side has more; a negative value is an
      // overlap.
      const float gap = std::max(cx - chord - (ox + s->halfX), (ox - s->halfX) - (cx + chord));
      if (dz < r && gap < kObstacleMargin) {
        const float overlap = std::min(cx + chord, ox + s->halfX + kObstacleMargin) -
                              std::max(cx - chord, ox - s->halfX - kObstacleMargin);
        // The share of the squad's width that is hit. Even a graze counts as 0.01, so a touch
        // never looks free.
        worst = std::max(worst, std::clamp(overlap / (2.0f * r), 0.01f, 1.0f));
      }
      // Passing close leaves no room for a misjudged turn.
      if (gap < kObstacleMargin + kComfort) close = std::max(close, 1.0f - (gap - kObstacleMargin) / kComfort);
    }
    // Nearer hazards weigh more: later ones are looked at again on the way. Runners that die
    // leave slots the rest fill, so a touch costs more than the share first overlapped.
    if (worst > 0.0f) cost += (1.0f + kRefill * worst * float(shown)) / (1.0f + 0.5f * t0);
    cost += kCloseCost * std::min(1.0f, close);
  }
  for (const platform::Vec3& e : enemies_) {
    if (std::fabs(e.x - x) - radius < enemyReach_) cost += kEnemyCost;
  }
  // A lane that costs the whole crowd ends the run.
  if (cost >= float(std::max(1, crowd))) cost += kRunLost;
  return cost;
}

// Goes through the end screen in stages: let it settle, press the coin video if offered, give the
// video time to start, record the level, then tap onwards. Each stage returns until it is done,
// and the last repeats until the scene changes.
void Autoplay::watchEnd(platform::World& world, bool complete) {
  if (pointer_ == Pointer::Down && !tapping_) release(world);
  const double now = world.time().time;
  if (endSeenAt_ < 0.0) endSeenAt_ = now;
  if (now - endSeenAt_ < kEndScreenSeconds) return;
  auto* control = LevelCompleteControl::statics(world).instance;
  const bool x3Offered = complete && pressX3 && control && control->X3Coin_Btn && control->X3Coin_Btn->activeSelf();
  if (x3Offered && x3PressedAt_ < 0.0) {
    if (pointer_ == Pointer::Down) {
      // Only the release of its own press counts as having pressed the video button; a finger left
      // from another tap is merely lifted.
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
  // The tap below is repeated over many frames, so this flag keeps the level from being recorded
  // more than once. Recording comes first because that tap may leave the scene whose objects it
  // reads.
  if (!endRecorded_) {
    finishReport(world, complete);
    recordLevelEnd(world, complete);
    endRecorded_ = true;
  }
  tapButton(world, complete ? "NextLevelButtonCallback" : "RetryButtonCallback");
}

namespace {
// Appends without a temporary: the level-end line is written into storage kept from the start.
void appendNumber(std::string& out, long long value) {
  // 24 characters hold the longest value, a sign and 19 digits. to_chars writes no terminator, so
  // the end pointer marks the length.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}
}  // namespace

void Autoplay::recordLevelEnd(platform::World& world, bool complete) {
  const int paid = complete && LevelCompleteControl::statics(world).instance
                       ? LevelCompleteControl::statics(world).instance->totalCoin
                       : 0;
  const int balance = platform::Services::of(world).store().getInt("COINS", 0);
  std::string& line = lastLine_;
  // Clearing the member string rather than building a new one lets its storage be used again.
  line.clear();
  line += "level ";
  appendNumber(line, levelShown_);
  line += complete ? ": complete" : ": game over";
  line += ", runners ";
  appendNumber(line, ConstanceGame::of(world).CURRENT_PLAYER);
  line += ", coins paid ";
  appendNumber(line, paid);
  if (complete && pressX3) {
    const auto* button = LevelCompleteControl::statics(world).instance
                             ? LevelCompleteControl::statics(world).instance->X3Coin_Btn
                             : nullptr;
    // The button having gone is taken as the sign that the video paid; coins of 40 are then
    // printed as 120.
    const bool tripled = button && !button->activeSelf();
    line += ", with the video ";
    if (tripled) {
      appendNumber(line, 3LL * paid);
    } else {
      line += "none (no video)";
    }
  }
  line += ", balance ";
  appendNumber(line, balance);
  shop_.moveReportTo(line);
  ++levelsEnded_;
  ++pendingEnds_;
}

// Follows the crowd size frame by frame. A drop outside the boss fight is booked to a hazard, and
// the count at the finish is taken once, on the first bonus-area frame that is not a tower.
void Autoplay::measureRun(platform::World& world) {
  if (runStartedAt_ < 0.0) runStartedAt_ = world.time().time;
  mostRunners_ = std::max(mostRunners_, ConstanceGame::of(world).CURRENT_PLAYER);
  const int crowd = ConstanceGame::of(world).CURRENT_PLAYER;
  // The boss's strikes are the fight, not a hazard on the way.
  if (lastCrowd_ > crowd && !ConstanceGame::of(world).IS_ARC_ARROUND) {
    if (auto* controller = view(world).controller)
      countHazardLoss(controller->gameObject().position().z, lastCrowd_ - crowd, lastCrowd_);
  }
  lastCrowd_ = crowd;
  if (runnersAtFinish_ == 0 && ConstanceGame::of(world).IS_TRIGGER_BONUS && !ConstanceGame::of(world).IS_TRIGGER_TOWER)
    runnersAtFinish_ = ConstanceGame::of(world).CURRENT_PLAYER;
}

void Autoplay::countHazardLoss(float squadZ, int lost, int crowdBefore) {
  // The obstacle the squad is passing, else the stretch of road (enemies, bullets).
  const void* key = reinterpret_cast<const void*>(uintptr_t(1 + int(std::floor(squadZ / 10.0f))));
  float nearest = kHazardReach;
  for (const Seen* s : ahead_) {
    // Zero while the squad is alongside the obstacle, else the distance to its nearer end: an
    // extent of 10 to 12 and a squad at 13 give 1, which is within kHazardReach.
    const float d = std::max({0.0f, s->zMin - squadZ, squadZ - s->zMax});
    if (d < nearest) {
      nearest = d;
      key = s;
    }
  }
  for (size_t i = 0; i < encounterCount_; ++i) {
    if (encounters_[i].key == key) {
      // Losses at the same hazard add up, while crowdBefore stays the crowd at its first hit, so
      // the share covers the whole encounter.
      encounters_[i].lost += lost;
      return;
    }
  }
  // Once the fixed array is full, losses at new hazards are not recorded.
  if (encounterCount_ < encounters_.size()) encounters_[encounterCount_++] = Encounter{key, crowdBefore, lost};
}

void Autoplay::finishReport(platform::World& world, bool complete) {
  report_ = LevelReport{};
  report_.level = levelShown_;
  report_.complete = complete;
  report_.runnersAtFinish = runnersAtFinish_;
  report_.runnersAtEnd = ConstanceGame::of(world).CURRENT_PLAYER;
  report_.mostRunners = mostRunners_;
  for (const Door* door : view(world).doors) {
    if (!door->gameObject().activeInHierarchy()) continue;
    const auto& gates = door->doorsColliders;
    // A door counts as taken when it has gates and none is still enabled.
    if (!gates.empty() && std::none_of(gates.begin(), gates.end(), [](auto* c) { return c && c->enabled(); }))
      ++report_.gatesTaken;
  }
  report_.coins = complete && LevelCompleteControl::statics(world).instance
                      ? LevelCompleteControl::statics(world).instance->totalCoin
                      : 0;
  // The end was seen kEndScreenSeconds ago; the run lasted until then.
  report_.seconds = runStartedAt_ < 0.0 ? 0.0 : std::max(0.0, endSeenAt_ - runStartedAt_);
  for (size_t i = 0; i < encounterCount_; ++i) {
    const Encounter& e = encounters_[i];
    const float share = e.crowdBefore > 0 ? float(e.lost) / float(e.crowdBefore) : 0.0f;
    // The worst hazard is judged by share, not number: losing 5 of 10 outranks losing 20 of 100.
    // On a tie the earlier one stays.
    if (share > report_.worstHazardShare) {
      report_.worstHazardShare = share;
      report_.worstHazardLoss = e.lost;
    }
  }
}

// The column order must match the order in which reportRow writes its values.
const char* Autoplay::reportHeader() {
  return "level,result,runners_at_finish,runners_at_end,most_runners,gates,coins,seconds,seed,worst_hazard_loss,"
         "worst_hazard_share";
}

std::string Autoplay::reportRow(const LevelReport& r, uint64_t seed) {
  char seconds[32], share[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", r.seconds);
  std::snprintf(share, sizeof share, "%.3f", r.worstHazardShare);
  return std::to_string(r.level) + "," + (r.complete ? "win" : "loss") + "," + std::to_string(r.runnersAtFinish) + "," +
         std::to_string(r.runnersAtEnd) + "," + std::to_string(r.mostRunners) + "," + std::to_string(r.gatesTaken) +
         "," + std::to_string(r.coins) + "," + seconds + "," + std::to_string(seed) + "," +
         std::to_string(r.worstHazardLoss) + "," + share;
}

// Must follow attachAutoplay, which replaces beforeFrame outright, whereas this wraps the hook
// already there and calls it first. The autoplay and the stream are held by reference, so both
// must outlive the hooks.
void attachAutoplayReport(platform::AppHooks& hooks, Autoplay& autoplay, std::ostream& report, uint64_t seed) {
  report << Autoplay::reportHeader() << '\n';
  auto printLine = std::move(hooks.beforeFrame);
  int written = 0;
  hooks.beforeFrame = [&autoplay, &report, seed, written, printLine](platform::World& world) mutable {
    printLine(world);
    // The count lives inside the lambda and carries over between frames, so a row is written only
    // after a new level end; endl flushes it at once.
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
  // With levels at 0 or below the hook never reports an end, so the play goes on without a limit.
  hooks.finished = [&autoplay, levels] { return levels > 0 && autoplay.levelsEnded() >= levels; };
}

}  // namespace game
