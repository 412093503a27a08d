#pragma once

// The check run first and the tool second on the same world: the check must
// leave every file and folder below the world's root as it was, and its
// exit status must tell the tool's (0 for 0, 1 for 255).

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/ToolProcess.h"

namespace app_testing {

// The path of the built lumora-monitor-file-check.
std::string CheckPath();

// Every file, folder and link below `root` (links not followed): its kind,
// permission bits, and a file's bytes; one line each, sorted.
std::string WorldSnapshot(const std::filesystem::path& root);

// Runs the check with the switches among `arguments` (/ec, /ep), then the
// tool with `arguments`, both in `folder` with `environment`; expects the
// agreement above (gtest expectations) and returns the tool's run.
ToolRun CheckThenRun(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                     const std::vector<std::string>& environment, const std::filesystem::path& world);

}  // namespace app_testing
