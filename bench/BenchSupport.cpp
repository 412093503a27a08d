/*
 * Small helpers for the benchmarks: steady-clock timing, medians, emptied folders, repeatable
 * profile-like text, and running a child with its streams on /dev/null while measuring its wall
 * time, exit status and peak resident set.
 */
#include "bench/BenchSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace bench {

std::string Join(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (const std::string_view part : parts) joined += part;
  return joined;
}

// Seconds since the steady clock's epoch; only the difference between two calls means anything.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Takes a copy, so sorting leaves the caller's order alone; empty gives 0, and an even count
// averages the two middle values: {4, 1, 3, 2} gives 2.5.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

ChildRun RunChild(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                  const std::vector<std::string>& environment) {
  // The given variables come first, then this process's own, so a name set in both appears twice.
  std::vector<std::string> variables = environment;
  for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  // Copied so that data() yields the writable char pointers posix_spawn takes, alive until it
  // returns.
  std::vector<std::string> arguments = argv;
  std::vector<char*> args;
  for (std::string& argument : arguments) args.push_back(argument.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

  // A child starts with this process's peak memory as its own: bring that
  // peak down to what this process holds now (Linux resets it on "5"
  // written to clear_refs), so that the child's figure is its own.
  std::ofstream("/proc/self/clear_refs") << "5";

  ChildRun run;
  const double start = Now();
  pid_t pid = 0;
  // args[0] must be a path: posix_spawn does not search PATH.
  const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error(std::string("cannot start ") + args[0] + ": " + std::strerror(error));
  int status = 0;
  struct rusage usage {};
  // wait4 also reports the child's resource usage, whose ru_maxrss Linux gives in kilobytes.
  if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
  run.seconds = Now() - start;
  // A child ended by a signal counts as exit status -1.
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peakRssKiB = usage.ru_maxrss;
  return run;
}

void FreshFolder(const std::filesystem::path& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
}

// The same seed always gives the same text: each draw of the generator picks one of the twelve
// fragments in 12 cases of 16, otherwise a number below 100000.
std::string ProfileLikeText(std::size_t size, unsigned seed) {
  static const char* const kWords[] = {"<Gamma value=\"", "\"/>\n", "<Point x=\"", "\" y=\"", "<Channel>",
                                       "</Channel>\n", "  ", "Red", "Green", "Blue", "<Matrix>", "</Matrix>\n"};
  std::string text;
  unsigned state = seed * 2654435761u + 1;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    const unsigned pick = (state >> 16) % 16;
    if (pick < 12) {
      text += kWords[pick];
    } else {
      text += std::to_string((state >> 8) % 100000);
    }
  }
  // The last piece may run past `size`; cutting keeps the length exact.
  text.resize(size);
  return text;
}

}  // namespace bench
