/*
 * Starts a program with posix_spawn and collects its standard output and standard error through
 * two pipes, then waits for it and records its end as one status. The pipes are made
 * close-on-exec, so in the child only the write ends copied onto descriptors 1 and 2 stay open.
 * The parent must drop its own write ends before draining, or the reads would never see end of
 * file. EnvironmentWithout builds the "NAME=value" list that a caller passes to RunProgram as the
 * child's whole environment.
 */
#include "tools/pack/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Descriptor.h"

// The process environment as an array of "NAME=value" texts ended by a null pointer;
// EnvironmentWithout walks it.
extern char** environ;

namespace pack {
namespace {

struct Pipe {
  platform::Descriptor read;
  platform::Descriptor write;

  bool Open() {
    int fds[2];
    // Close-on-exec keeps all four pipe ends out of the spawned program; the dup2 actions give it
    // fresh copies on 1 and 2 that do not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = platform::Descriptor(fds[0]);
    write = platform::Descriptor(fds[1]);
    return true;
  }
};

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// The pointers point into the strings' own buffers, so `strings` must outlive the result and must
// not be resized meanwhile; the final null pointer ends argv and envp as posix_spawn requires.
std::vector<char*> PointerArray(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads both pipes until both are closed.
void Collect(int out, int err, ProgramRun& run) {
  // A timeout of -1 makes poll wait until a pipe has data or is hung up.
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* sinks[2] = {&run.standardOutput, &run.standardError};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      // A pipe already retired has fd -1; poll ignores such an entry, and this test skips it here
      // as well.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder, const std::vector<std::string>& environment) {
  ProgramRun run;
  Pipe out;
  Pipe err;
  // Without both pipes nothing is started: the run comes back with started false and status -1.
  if (!out.Open() || !err.Open()) return run;
  SpawnActions actions;
  // Standard input comes from /dev/null, so the child finds end of input at once if it reads.
  posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.get(), out.write.get(), 1);
  posix_spawn_file_actions_adddup2(actions.get(), err.write.get(), 2);
  // The child changes into `folder` before it executes the program, so relative paths in
  // `arguments` resolve there.
  posix_spawn_file_actions_addchdir_np(actions.get(), folder.c_str());

  std::vector<std::string> argvStrings{program};
  argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envStrings = environment;
  const std::vector<char*> argv = PointerArray(argvStrings);
  const std::vector<char*> envp = PointerArray(envStrings);
  pid_t child = 0;
  // The packing holds back the signals that would end it (see main); the
  // check it runs takes them as it always does.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  // posix_spawn does not search PATH: `program` must be a path to the file itself.
  const int spawned = posix_spawn(&child, program.c_str(), actions.get(), &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0)
    return run;
  run.started = true;
  // Closing the parent's write ends leaves the child as the only writer, so each pipe reaches end
  // of file when the child closes it or exits.
  out.write = platform::Descriptor();
  err.write = platform::Descriptor();
  Collect(out.read.get(), err.read.get(), run);
  int status = 0;
  // Retried on EINTR until the child has been reaped.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal counts as 128 plus that signal, so a run killed with SIGKILL (9)
  // reports 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& without) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // The name is everything before the first "="; an entry that has no "=" is taken whole as its
    // name.
    const std::string name = text.substr(0, text.find('='));
    bool dropped = false;
    for (const std::string& drop : without) dropped = dropped || name == drop;
    if (!dropped) environment.push_back(text);
  }
  return environment;
}

}  // namespace pack
