/*
 * Checks names and relative paths against both separators the host accepts, so that names from the
 * package description stay one folder or stay below the current folder.
 */
#include "job/FolderName.h"

#include "platform/NarrowText.h"

namespace job {

bool IsSingleFolderName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return platform::FindSeparator(name) == std::string_view::npos;
}

bool HasParentComponent(std::string_view path) {
  std::size_t start = 0;
  // The "<=" bound also checks the part after the last separator. For "a/..", start=2 and
  // end=npos, which becomes 4, so the substring is "..".
  while (start <= path.size()) {
    std::size_t end = platform::FindSeparator(path, start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

bool IsAbsolutePath(std::string_view path) {
  if (!path.empty() && (path.front() == '/' || path.front() == '\\')) return true;
  const bool driveLetter = path.size() >= 2 && path[1] == ':' &&
                           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return driveLetter;
}

bool StaysBelowCurrentFolder(std::string_view path) {
  return !IsAbsolutePath(path) && !HasParentComponent(path);
}

bool IsInsideFolder(std::string_view path, std::string_view folder) {
  // The separator must come right after the prefix. For path "ab/x" and folder "a", the search
  // from 1 finds 2, not 1, so the result is false.
  return !folder.empty() && path.size() > folder.size() && path.starts_with(folder) &&
         platform::FindSeparator(path, folder.size()) == folder.size();
}

}  // namespace job
