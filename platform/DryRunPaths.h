#pragma once

// Absolute paths as a dry run keeps them: normalized text, compared and
// taken apart without asking the file system.

#include <string>

namespace platform::dry_run {

// "/a//b/./c/" -> "/a/b/c"; ".." taken back lexically.
std::string Normalized(const std::string& path);

// Whether `path` is `folder` or lies below it ("" holds everything).
bool IsAtOrBelow(const std::string& path, const std::string& folder);

// "/a/b" -> "/a", "/a" -> "/", "a" -> "".
std::string ParentOf(const std::string& path);

// "/a/b" -> "b".
std::string NameOf(const std::string& path);

// `path` (absolute, normalized) with the folders above its last name that
// exist taken as the system finds them, links followed: one spelling for
// every path to the same place. The last name is kept as it is.
std::string ThroughRealFolders(const std::string& path);

}  // namespace platform::dry_run
