/*
 * Provides a temporary folder made unique by mkdtemp and removed with everything below it on
 * destruction, a scope that changes the working directory and restores it, and whole-file write
 * and read helpers.
 */
#include "tests/support/TempFolder.h"

#include "tests/support/FileAttributes.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lmfs-test-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so `pattern` then holds the created path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code error;
  // Restore the attributes and permissions that a test may have taken
  // away, then remove.
  ClearFileAttributes(path_);
  // Folders regain owner read, write and search, so remove_all can list and delete their entries.
  // Errors go to `error`, so the destructor never throws.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error) && !it->is_symlink(error)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, error);
    }
  }
  std::filesystem::remove_all(path_, error);
}

CurrentDirectoryScope::CurrentDirectoryScope(const std::filesystem::path& folder)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
}

CurrentDirectoryScope::~CurrentDirectoryScope() {
  std::error_code error;
  // The error-code overload keeps the destructor from throwing if the old folder has gone.
  std::filesystem::current_path(previous_, error);
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  // Missing parent folders are created first.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  // A file that cannot be opened yields an empty string.
  content << file.rdbuf();
  return content.str();
}

}  // namespace testing_support
