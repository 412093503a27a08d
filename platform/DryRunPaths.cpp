/*
 * Keeps dry-run paths as plain text: Normalized folds repeated separators, "." and ".." without
 * touching the disk, and IsAtOrBelow, ParentOf and NameOf compare and split that text.
 * ThroughRealFolders alone asks the system, resolving the deepest existing folder above the last
 * name.
 */
#include "platform/DryRunPaths.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace platform::dry_run {

std::string Normalized(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Using <= lets a final empty part after a trailing slash be read and skipped.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      // A ".." at the root is dropped, so "/../a" gives "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& part : parts) {
    result += '/';
    result += part;
  }
  return result.empty() ? "/" : result;
}

bool IsAtOrBelow(const std::string& path, const std::string& folder) {
  if (folder.empty()) return true;
  if (folder == "/") return path.starts_with('/');
  // The separator check keeps "/ab" from counting as below "/a".
  return path == folder || (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ThroughRealFolders(const std::string& path) {
  if (path == "/" || !path.starts_with('/')) return path;
  std::string rest(1, '/');
  rest += NameOf(path);
  // For "/x/y/z" where only /x resolves, to "/r": rest grows "/z", then "/y/z", and the result is
  // "/r/y/z".
  for (std::string folder = ParentOf(path);; folder = ParentOf(folder)) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
    if (real != nullptr) {
      const std::string found = real.get();
      // The root becomes "" so the result never starts with "//".
      return (found == "/" ? "" : found) + rest;
    }
    // When no folder up to the root resolves, the path comes back unchanged.
    if (folder == "/") return path;
    rest.insert(0, NameOf(folder));
    rest.insert(0, 1, '/');
  }
}

}  // namespace platform::dry_run
