#pragma once
#include <string>
#include <vector>

namespace platform::testing {

// A program started by a test with pipes to its standard input and output (its standard error
// goes to a file). Killed (SIGKILL) when the object goes, if still running.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::string& stderrFile = "/dev/null");
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool running() const { return pid_ > 0; }
  int pid() const { return pid_; }
  // Writes one line to its standard input.
  bool send(const std::string& line);
  // The next line of its standard output; false at the end or after timeoutMs.
  bool readLine(std::string& line, int timeoutMs = 10000);
  void closeInput();
  // Waits for the exit; returns the status (128 + signal for a kill), -1 after timeoutMs.
  int wait(int timeoutMs = 10000);
  void kill9();

 private:
  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
};

}  // namespace platform::testing
