#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "platform/input/Input.h"
#include "platform/store/Store.h"

namespace platform {

// A run as --record keeps it: the command line and what the store held when the first scene
// loaded, then, in order, every frame's length, wall-clock step and polled input, and the
// --control lines that change state; at the end the frame count and the world's hash.
// One JSON object a line; README.md describes the format.
struct Recording {
  static constexpr int kFormat = 1;

  struct Frame {
    float dt = 0.0f;
    int64_t clockNs = 0;  // the wall clock the frame reads, nanoseconds since 1970
    InputFrame input;
  };
  using Entry = std::variant<Frame, std::string>;  // a frame or a --control line

  std::vector<std::string> args;  // the recorded run's command line, program name left out
  bool windowed = false;          // it ran in a window (full-screen ads wait for the player)
  int64_t clockNs = 0;            // the wall clock when the first scene loaded
  std::vector<std::pair<std::string, StoreValue>> store;
  std::vector<Entry> entries;
  bool ended = false;  // the run ended normally; then:
  int64_t endFrames = 0;
  uint64_t endHash = 0;
};

// Reads a recording; empty on success, else one line saying where and what is wrong.
std::string loadRecording(const std::filesystem::path& file, Recording& out);

// Writes a recording as the run goes, a line at a time, so a crash leaves all frames before it.
class Recorder {
 public:
  ~Recorder();
  // Empty on success, else why the file cannot be written.
  std::string open(const std::filesystem::path& file);
  void begin(const std::vector<std::string>& args, bool windowed, int64_t clockNs, const Store& store);
  void frame(const InputFrame& input, float dt, int64_t clockNs);
  void control(const std::string& line);
  void end(uint64_t hash);
  int64_t frames() const { return frames_; }

 private:
  void writeLine(const std::string& line);

  std::FILE* file_ = nullptr;
  InputFrame last_;
  int64_t lastClockNs_ = 0;
  int64_t frames_ = 0;
};

// True for the --control commands a replay must run again (the rest only ask, or reach the game
// as input, which the frames hold).
bool controlChangesState(const std::string& command);

}  // namespace platform
