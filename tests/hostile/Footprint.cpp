/*
 * Builds and compares pictures of folder trees. TreeOf turns a list of files into the tree a
 * folder holding them would give, and Picture reads a real folder into the same form, so the two
 * can be compared with ==. OnDisk, IsBelow and IsSame compare paths part by part, and WrittenPaths
 * names the paths a recorded host call changes.
 */
#include "tests/hostile/Footprint.h"

#include <algorithm>
#include <cstdint>

#include "platform/Host.h"
#include "tests/support/TempFolder.h"

namespace hostile_testing {

namespace fs = std::filesystem;

job_testing::Tree TreeOf(const Files& files) {
  job_testing::Tree tree;
  for (const auto& [path, content] : files) {
    tree[path] = content;
    // Each prefix that ends at a slash is added as a folder with no content, so "a/b/c.txt" also
    // adds "a" and "a/b".
    for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
      tree[path.substr(0, slash)] = std::nullopt;
    }
  }
  return tree;
}

job_testing::Tree Picture(const fs::path& root, const std::vector<fs::path>& allowed) {
  constexpr std::uintmax_t kLargestReadFile = std::uintmax_t{1} << 20;
  job_testing::Tree tree;
  std::error_code error;
  // An error ends the walk without throwing, leaving the tree with what was seen so far.
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path& path = it->path();
    const std::string relative = path.lexically_relative(root).generic_string();
    // The lock files runs leave in the folders they lock are theirs to leave.
    if (path.filename() == platform::kLockFileName) continue;
    // symlink_status keeps links from being followed, so a link is recorded by its target text
    // alone.
    const fs::file_status status = it->symlink_status(error);
    if (fs::is_symlink(status)) {
      tree[relative] = "-> " + fs::read_symlink(path, error).string();
    } else if (fs::is_directory(status)) {
      tree[relative] = std::nullopt;
      const bool skipped = std::any_of(allowed.begin(), allowed.end(), [&](const fs::path& folder) {
        return IsSame(path.lexically_normal(), folder.lexically_normal());
      });
      // An allowed folder appears as a folder, but nothing inside it is walked, so changes there
      // never alter the picture.
      if (skipped) it.disable_recursion_pending();
    } else if (fs::is_regular_file(status)) {
      const std::uintmax_t size = fs::file_size(path, error);
      // Files above 1 MiB are recorded by size alone, e.g. "2097152 bytes, not read", so a sparse
      // gigabyte is never read.
      if (size > kLargestReadFile) {
        std::string bySize = std::to_string(size);
        bySize += " bytes, not read";
        tree[relative] = bySize;
      } else {
        tree[relative] = testing_support::ReadFile(path);
      }
    } else {
      tree[relative] = "<special>";
    }
  }
  return tree;
}

fs::path OnDisk(const std::string& hostPath, const fs::path& currentDirectory) {
  std::string native = hostPath;
  std::replace(native.begin(), native.end(), '\\', '/');
  const fs::path path(native);
  // Backslashes become slashes first, so the host path "a\b" names a/b, and a relative path is
  // joined to currentDirectory.
  return (path.is_absolute() ? path : currentDirectory / path).lexically_normal();
}

namespace {

// The parts of a path, without the empty last part of a trailing "/".
std::vector<std::string> Parts(const fs::path& path) {
  std::vector<std::string> list;
  for (const fs::path& part : path) {
    if (!part.empty()) list.push_back(part.string());
  }
  return list;
}

}  // namespace

bool IsBelow(const fs::path& path, const fs::path& folder) {
  const std::vector<std::string> inner = Parts(path);
  const std::vector<std::string> outer = Parts(folder);
  // Only a path strictly below counts: an equal path gives false, and whole parts are compared, so
  // "/a/bc" is not below "/a/b".
  return inner.size() > outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

bool IsSame(const fs::path& path, const fs::path& folder) { return Parts(path) == Parts(folder); }

std::vector<std::string> WrittenPaths(const platform::TestHost::Call& call) {
  const std::string& op = call.operation;
  if (op == "CreateFile" || op == "Write" || op == "Close" || op == "MakeFolder" ||
      op == "MakeFolders" || op == "RemoveTree") {
    return {call.path};
  }
  // A copy only reads its source.
  if (op == "CopyTree") return {call.second};
  if (op == "Rename" || op == "Exchange") return {call.path, call.second};
  return {};
}

}  // namespace hostile_testing
