#pragma once

// Runs another program to its end and collects what it writes.

#include <string>
#include <vector>

namespace pack {

struct ProgramRun {
  bool started = false;
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string standardOutput;
  std::string standardError;
};

// Runs `program` with `arguments` (after the program name) in `folder`, with
// exactly `environment` ("NAME=value") and /dev/null as standard input.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder, const std::vector<std::string>& environment);

// This process's environment without the variables named in `without`.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& without);

}  // namespace pack
