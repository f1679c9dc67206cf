#pragma once
#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "autoplay/ShopVisit.h"
#include "platform/math/Math.h"
#include "platform/core/Random.h"

namespace platform {
struct AppHooks;
class World;
class GameObject;
class Collider;
class Button;
}  // namespace platform

namespace game {

class Door;
class Enemy;
class SquadController;
class SquadDetection;
class TriggerLockControl;

// How well the autoplay plays. Expert reads every hazard's motion and takes the better gate;
// novice plays like a casual person (reacts late, steers roughly, takes the better gate only when
// it is obvious, taps the gift area at a random moment); idle never steers and only presses what
// the game needs to go on.
enum class Skill { Expert, Novice, Idle };
std::optional<Skill> skillNamed(std::string_view name);
const char* skillName(Skill skill);

// Plays the game as a player would, through injected pointer input only: presses play, slides
// toward the gate that leaves the larger crowd and around obstacles, taps when the gift pointer
// is over the best zone, and presses next level or retry. Call beforeFrame before each frame.
class Autoplay {
 public:
  // Room for the level-end line and for what it sees ahead from the start: steering and writing
  // the line allocate nothing.
  Autoplay() {
    lastLine_.reserve(kLineRoom);
    ahead_.reserve(kAheadRoom);
    enemies_.reserve(kAheadRoom);
  }
  static constexpr std::size_t kLineRoom = 512, kAheadRoom = 256;

  void beforeFrame(platform::World& world);

  // True once for each level end seen since the last call; lastLevelLine() then describes it.
  bool levelEnded();
  const std::string& lastLevelLine() const { return lastLine_; }
  int levelsEnded() const { return levelsEnded_; }
  // Shopping between levels (off unless enabled).
  ShopVisit& shop() { return shop_; }

  // One level end as measured, a row of the --report table.
  struct LevelReport {
    int level = 0;  // as captioned, from 1
    bool complete = false;
    int runnersAtFinish = 0;  // the count when the squad reached the gift area (0: never)
    int runnersAtEnd = 0;
    int mostRunners = 0;
    int gatesTaken = 0;
    int coins = 0;         // paid by the level
    double seconds = 0.0;  // from the start of the run to its end
    // The most runners one hazard (an obstacle, or the enemies of one stretch of road) took, and
    // that loss as a share of the crowd that met it.
    int worstHazardLoss = 0;
    float worstHazardShare = 0.0f;
  };
  const LevelReport& lastReport() const { return report_; }
  static const char* reportHeader();
  static std::string reportRow(const LevelReport& r, uint64_t seed);

  // Seconds an end screen is watched before its button is pressed (reward, coin flight).
  static constexpr float kEndScreenSeconds = 2.5f;
  // Seconds the screen under a closed full-screen ad is looked at before going on.
  static constexpr float kAfterAdSeconds = 1.0f;
  // Seconds a pressed x3 button is given to bring up its video.
  static constexpr float kVideoStartSeconds = 1.0f;

  // On a level-complete screen, press x3 and watch the video before going on.
  bool pressX3 = false;

  // The skill played with; the seed makes a novice's or an idle player's moments repeatable.
  void setSkill(Skill skill, uint64_t seed);
  Skill skill() const { return skill_; }

  // A novice's reaction time, and the moments the gift area is tapped at by novice and idle.
  static constexpr float kNoviceReaction = 0.4f;
  static constexpr float kGiftTapEarliest = 0.3f, kGiftTapLatest = 2.5f;

 private:
  enum class Pointer { Up, Down };

  void onSceneChanged(platform::World& world);
  void playRun(platform::World& world);
  void watchEnd(platform::World& world, bool complete);
  // Presses the button bound to method on one frame and releases it on the next.
  void tapButton(platform::World& world, const char* method);
  void steer(platform::World& world, platform::GameObject& squad);
  // A novice's target: the lane chosen a reaction time ago, aimed roughly, reached at a finger's pace.
  float noviceTarget(platform::World& world, float chosen, float squadX);
  // A novice takes the better gate only when it is clearly better, else either.
  void noviceGateChoice(const Door& door);
  bool tapForGift(platform::World& world);
  float chooseLane(platform::World& world, const platform::GameObject& squad, float squadRadius);
  // What is visible ahead, read once per frame: obstacle boxes with their observed sideways
  // motion, enemies still standing, and the nearest open gate pair.
  void lookAhead(platform::World& world, float squadZ);
  // Runners a lane is expected to cost over the hazards ahead (large when it costs the whole
  // crowd, which ends the run).
  float laneCost(float fromX, float x, float squadZ, float radius, float speed, int shown, int crowd) const;
  // Runners a lane is expected to gain at the next gate pair.
  float gateGain(float x, float radius) const;
  void press(platform::World& world, platform::Vec2 at);
  void release(platform::World& world);
  void recordLevelEnd(platform::World& world, bool complete);
  void measureRun(platform::World& world);
  void countHazardLoss(float squadZ, int lost, int crowdBefore);
  void finishReport(platform::World& world, bool complete);
  // A full-screen ad is up: closes it when it can be closed; true while it is up.
  bool waitForAd(platform::World& world);
  // Taps OK on the consent panel when it shows; true while it does.
  bool acceptConsent(platform::World& world);
  void tapAt(platform::World& world, platform::Vec2 at);
  std::optional<platform::Vec2> buttonCentre(platform::World& world, const char* method);

  std::string scene_;
  Pointer pointer_ = Pointer::Up;
  bool tapping_ = false;  // a button tap is half done: pressed, released next frame
  platform::Vec2 pressAt_{0.0f};
  float pressAnchorX_ = 0.0f;
  int framesInScene_ = 0;
  int giftFrames_ = 0;
  double endSeenAt_ = -1.0;
  double x3PressedAt_ = -1.0;
  double adSeenAt_ = -1.0;
  bool x3Pressing_ = false;
  bool endRecorded_ = false;
  int levelShown_ = 0;
  int levelsEnded_ = 0;
  int pendingEnds_ = 0;
  std::string lastLine_;
  LevelReport report_;
  double runStartedAt_ = -1.0;
  int runnersAtFinish_ = 0;
  int mostRunners_ = 0;
  // One obstacle as seen: its box now and the sideways motion seen so far.
  struct Seen {
    bool known = false;  // read at least once
    float x = 0.0f, halfX = 0.0f, zMin = 0.0f, zMax = 0.0f;
    float velocity = 0.0f;  // sideways, units per second
    float lowest = 0.0f, highest = 0.0f;
    bool turned = false;  // has been seen to turn back, so lowest/highest are its ends
  };
  struct GateView {
    float distance = 0.0f;                      // ahead of the squad
    float rightGain = 0.0f, leftGain = 0.0f;    // runners each side adds
    float rightInner = 0.0f, leftInner = 0.0f;  // the x of each gate's edge nearest the centre
  };
  std::unordered_map<const platform::Collider*, Seen> seen_;
  // What the scene holds, looked up again only when its structure changed: the colliders in
  // tree order, each with its entry of seen_ (made when first listed, filled when first read).
  enum class Shape : uint8_t { Other, Box, Sphere, Capsule };
  struct Listed {
    const platform::Collider* collider;
    Seen* seen;
    Shape shape;
  };
  struct SceneView {
    uint64_t version = 0;
    SquadController* controller = nullptr;
    SquadDetection* detection = nullptr;
    TriggerLockControl* lock = nullptr;
    platform::GameObject* adFullScreen = nullptr;
    platform::GameObject* adClose = nullptr;
    std::vector<Listed> colliders;
    std::vector<Enemy*> enemies;
    std::vector<Door*> doors;
  };
  const SceneView& view(platform::World& world);
  SceneView view_;
  std::vector<platform::Collider*> colliderScratch_;
  std::vector<platform::Button*> buttons_;
  std::vector<const Seen*> ahead_;
  std::vector<platform::Vec3> enemies_;  // positions of enemies still watching
  float enemyReach_ = 0.0f;
  std::optional<GateView> gate_;
  float roadHalf_ = 0.0f;
  ShopVisit shop_;

  Skill skill_ = Skill::Expert;
  float hazardSeconds_ = 2.5f;  // hazards further off are weighed on the way
  platform::RandomStream rng_{{0x2545F491u, 0x9E3779B9u, 0x6A09E667u, 0xBB67AE85u}};
  double giftSeenAt_ = -1.0;
  float giftDelay_ = 0.0f;
  // A novice's lane choices of the last frames, oldest overwritten first.
  struct Choice {
    double at = -1.0;
    float x = 0.0f;
  };
  std::array<Choice, 128> choices_{};
  size_t nextChoice_ = 0;
  float aimError_ = 0.0f;
  double aimUntil_ = -1.0;
  float finger_ = 0.0f;
  const Door* decidedDoor_ = nullptr;
  bool preferRight_ = false;
  // Losses per hazard met in this run.
  struct Encounter {
    const void* key = nullptr;
    int crowdBefore = 0;
    int lost = 0;
  };
  std::array<Encounter, 64> encounters_{};
  size_t encounterCount_ = 0;
  int lastCrowd_ = -1;
};

// Drives the program with the autoplay: prints each level line to out and ends the run after
// `levels` level ends (0: no limit). autoplay and out must outlive the run.
void attachAutoplay(platform::AppHooks& hooks, Autoplay& autoplay, std::ostream& out, int levels);
// Also writes one row per level end to report (header first), for measuring the levels.
void attachAutoplayReport(platform::AppHooks& hooks, Autoplay& autoplay, std::ostream& report, uint64_t seed);

}  // namespace game
