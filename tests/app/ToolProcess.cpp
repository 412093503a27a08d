/*
 * Starts a program as a child process for the end-to-end tests and collects what it prints.
 * RunProgram spawns it with stdin on /dev/null, stdout and stderr on two close-on-exec pipes, and
 * a chosen working folder. It then polls both pipes until each reaches end of file, or kills the
 * child once a 60-second deadline passes. The result holds both outputs and the exit code, or 128
 * plus the signal number when the child was killed. ToolPath and BaseEnvironment supply the
 * program to run and a minimal environment for it.
 */
#include "tests/app/ToolProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace app_testing {
namespace {

// Longer than any run of the tests; a run that takes longer hangs.
constexpr auto kRunTimeLimit = std::chrono::seconds(60);

// Owns both ends of one pipe and closes whichever ends are still open when it is destroyed.
// Copying is disabled so that no descriptor is closed twice.
class Pipe {
 public:
  // The ends are close-on-exec, so the child keeps only the copies dup2 makes onto 1 and 2, which
  // do not carry that flag.
  Pipe() {
    if (pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int read() const { return fds_[0]; }
  int write() const { return fds_[1]; }
  void CloseRead() { Close(fds_[0]); }
  void CloseWrite() { Close(fds_[1]); }

 private:
  // Setting -1 makes a second close a no-op, as when the destructor runs after CloseWrite.
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
};

// Returns pointers into the strings' own buffers, ending in the null that exec argument arrays
// need. The strings must outlive the result and must not be resized.
std::vector<char*> PointerArray(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

// A non-empty LMFS_TOOL overrides the built-in path; an empty value counts as unset.
std::string ToolPath() {
  // Another build of the tool can be measured with the same tests.
  const char* other = std::getenv("LMFS_TOOL");
  return other != nullptr && *other != '\0' ? other : LMFS_TOOL_PATH;
}

ToolRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& folder,
                   const std::vector<std::string>& environment) {
  Pipe out;
  Pipe err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With stdin on /dev/null, a child that reads input sees end of file instead of waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write(), 1);
  posix_spawn_file_actions_adddup2(&actions, err.write(), 2);
  // The chdir happens only in the child, so the test process keeps its own working folder.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

  std::vector<std::string> argvStrings{program};
  argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
  // This copy exists because PointerArray needs non-const strings.
  std::vector<std::string> envStrings = environment;
  std::vector<char*> argv = PointerArray(argvStrings);
  std::vector<char*> envp = PointerArray(envStrings);
  pid_t child = 0;
  const int spawned =
      posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);
  // The parent must close its copies of the write ends. Otherwise it would itself still hold a
  // writer, and the reads below would never see end of file after the child exits.
  out.CloseWrite();
  err.CloseWrite();

  ToolRun run;
  const auto deadline = std::chrono::steady_clock::now() + kRunTimeLimit;
  pollfd fds[2] = {{out.read(), POLLIN, 0}, {err.read(), POLLIN, 0}};
  std::string* sinks[2] = {&run.standardOutput, &run.standardError};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // A deadline that has already passed, or a poll that times out with nothing ready, kills the
    // child. The loop then stops, and waitpid below reaps the child with status 128 + 9 = 137.
    if (left.count() <= 0 || poll(fds, 2, static_cast<int>(left.count())) == 0) {
      kill(child, SIGKILL);
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A finished stream has fd -1, which poll ignores, and a stream with no event is skipped.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  // For example, exit(3) gives 3, and a child killed by SIGKILL gives 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// Only PATH and the records folder variable are passed, plus any sanitizer options the test
// process has. The child's behaviour therefore does not depend on the tester's environment.
std::vector<std::string> BaseEnvironment(const std::filesystem::path& recordsFolder) {
  std::vector<std::string> environment{"PATH=/usr/bin:/bin",
                                       "LUMORA_PRODUCT_RECORDS=" + recordsFolder.string()};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name))
      environment.push_back(std::string(name) + "=" + value);
  }
  return environment;
}

}  // namespace app_testing
