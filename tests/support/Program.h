#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace platform::testing {

// A fresh folder under the temporary folder, removed with everything in it.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "crowdrun-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct ProgramRun {
  int exitCode = -1;  // -1 when killed by a signal
  int signal = 0;     // the signal that ended it, else 0
  std::string out;
  std::string err;
};

// The game executable started with args, input on its standard input and the extra environment
// entries ("NAME=value"); standard output and error are kept apart. A process still running
// when this goes is killed. `program` replaces the built executable (a copy in another folder).
class GameProcess {
 public:
  GameProcess(const std::vector<std::string>& args, const std::string& input = "",
              const std::vector<std::string>& environment = {}, const std::filesystem::path& program = {});
  ~GameProcess();
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  void kill(int signal);
  ProgramRun wait();

 private:
  TempDir io_{"crowdrun-run"};
  int pid_ = 0;
};

inline ProgramRun runGame(const std::vector<std::string>& args, const std::string& input = "",
                          const std::vector<std::string>& environment = {}, const std::filesystem::path& program = {}) {
  return GameProcess(args, input, environment, program).wait();
}

}  // namespace platform::testing
