#pragma once

// The immutable and append-only attributes of files and folders, for tests
// of what the file system refuses even to root.

#include <filesystem>

namespace testing_support {

enum class FileAttribute { kImmutable, kAppendOnly };

// Sets or clears the attribute on `path` (not following a link). False
// where the file system or the user cannot.
bool SetFileAttribute(const std::filesystem::path& path, FileAttribute attribute, bool on);

// Clears both attributes on `path` and everything below it.
void ClearFileAttributes(const std::filesystem::path& path);

}  // namespace testing_support
