#include "support/Program.h"

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::testing {
namespace fs = std::filesystem;

TempDir::TempDir(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp fills in the X's in place. On failure path_ stays empty and the destructor removes
  // nothing.
  if (mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

namespace {
std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

GameProcess::GameProcess(const std::vector<std::string>& args, const std::string& input,
                         const std::vector<std::string>& environment, const fs::path& program) {
  const fs::path in = io_.path() / "in", out = io_.path() / "out", err = io_.path() / "err";
  std::ofstream(in, std::ios::binary) << input;

  std::vector<std::string> argv{program.empty() ? std::string(CROWDRUN_BINARY) : program.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> argp;
  for (auto& a : argv) argp.push_back(a.data());
  argp.push_back(nullptr);
  // The first entry of a name wins, so the caller's come first.
  std::vector<std::string> env = environment;
  env.emplace_back("ALSOFT_DRIVERS=null");
  // The tests read the program's plain log lines on its stderr; a test of the quiet console
  // asks for warning itself.
  env.emplace_back("CROWDRUN_LOG_LEVEL=info");
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  if (posix_spawn(&pid, argp[0], &files, nullptr, argp.data(), envp.data()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&files);
}

GameProcess::~GameProcess() {
  if (pid_ == 0) return;
  kill(SIGKILL);
  wait();
}

void GameProcess::kill(int signal) {
  if (pid_ != 0) ::kill(pid_, signal);
}

ProgramRun GameProcess::wait() {
  ProgramRun run;
  if (pid_ == 0) return run;
  int status = 0;
  waitpid(pid_, &status, 0);
  // A second wait then returns a default ProgramRun, and the destructor has nothing to kill.
  pid_ = 0;
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.out = readAll(io_.path() / "out");
  run.err = readAll(io_.path() / "err");
  return run;
}

}  // namespace platform::testing
