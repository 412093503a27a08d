/*
 * Runs the check program and then the tool on the same world and compares them. WorldSnapshot
 * turns everything below a root into sorted lines (relative path, octal mode, link count, plus a
 * content hash or size for files and the target for links), so two snapshots compare as plain
 * strings. CheckThenRun snapshots the world, runs the check, expects an unchanged snapshot and
 * status 0 or 1, then runs the tool.
 */
#include "tests/app/CheckAgreement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>

#include "tests/support/TempFolder.h"

namespace app_testing {

namespace fs = std::filesystem;

std::string CheckPath() {
  // A non-empty LMFS_CHECK overrides the built-in path; an empty value falls back to it.
  const char* other = std::getenv("LMFS_CHECK");
  return other != nullptr && *other != '\0' ? other : LMFS_CHECK_PATH;
}

std::string WorldSnapshot(const fs::path& root) {
  std::set<std::string> lines;
  std::error_code error;
  // With the error_code overloads, a failure ends the walk instead of throwing, and the snapshot
  // holds what was reached.
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    struct stat info;
    // lstat describes a link itself rather than its target; an entry that vanished mid-walk is
    // skipped.
    if (::lstat(it->path().c_str(), &info) != 0) continue;
    std::ostringstream line;
    line << it->path().lexically_relative(root).string() << " mode " << std::oct << info.st_mode << std::dec
         << " links " << info.st_nlink;
    if (S_ISREG(info.st_mode)) {
      // Sparse giants are measured, not read.
      if (info.st_size > (std::int64_t{64} << 20)) {
        line << " size " << info.st_size;
      } else {
        line << " hash " << std::hash<std::string>{}(testing_support::ReadFile(it->path()));
      }
    }
    if (S_ISLNK(info.st_mode)) line << " to " << fs::read_symlink(it->path(), error).string();
    // The set sorts the lines, so the walk's order does not matter.
    lines.insert(line.str());
  }
  std::string snapshot;
  for (const std::string& line : lines) snapshot += line + "\n";
  return snapshot;
}

ToolRun CheckThenRun(const std::vector<std::string>& arguments, const fs::path& folder,
                     const std::vector<std::string>& environment, const fs::path& world) {
  std::vector<std::string> switches;
  for (const std::string& argument : arguments) {
    // The check receives only these two switches.
    if (argument == "/ec" || argument == "/ep") switches.push_back(argument);
  }
  const std::string before = WorldSnapshot(world);
  const ToolRun check = RunProgram(CheckPath(), switches, folder, environment);
  EXPECT_EQ(WorldSnapshot(world), before) << "the check changed the world";
  EXPECT_TRUE(check.status == 0 || check.status == 1) << check.status << "\n" << check.standardError;
  const ToolRun run = RunProgram(ToolPath(), arguments, folder, environment);
  // Any nonzero tool status, such as 255, must match a check status of 1.
  EXPECT_EQ(check.status, run.status == 0 ? 0 : 1)
      << "the check disagrees with the tool (exit status " << run.status << "); its report:\n"
      << check.standardOutput;
  return run;
}

}  // namespace app_testing
