#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace platform {
struct AppHooks;
class World;
}  // namespace platform

namespace game {

class Autoplay;

// Where a played level gained and lost its runners: the crowd as the squad reached the start of
// each road piece, the finish and the end, and the runners lost on each piece (the finish piece
// last, with its boss fight).
struct RoadProfile {
  std::vector<std::string> pieces;  // the template of each piece, the finish piece last
  std::vector<float> starts;        // z of each piece's start, the finish's last
  std::vector<int> crowd;           // at each start, then at the end (0 where the squad never came)
  std::vector<int> lost;            // one per piece, finish included

  // Follows one frame of the game scene (before it is stepped).
  void observe(platform::World& world);
  // Closes the level with the crowd at its end; the profile then describes it.
  void close(int runnersAtEnd);
  bool started() const { return !starts.empty(); }
  std::string toJson(int level, unsigned long long seed) const;

 private:
  const void* road_ = nullptr;  // the road manager the profile was laid out from
  int lastCount_ = 0;
  bool running_ = false;
};

// Writes one JSON line per level end the autoplay sees: {"level", "seed", "pieces", "starts",
// "crowd", "lost"}.
void attachRoadProfile(platform::AppHooks& hooks, Autoplay& autoplay, std::ostream& out, unsigned long long seed);

}  // namespace game
