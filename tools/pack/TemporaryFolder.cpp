/*
 * Creates a fresh folder with mkdtemp, below TMPDIR when that is an absolute path and below /tmp
 * otherwise, and removes it with everything in it on destruction.
 */
#include "tools/pack/TemporaryFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace pack {

TemporaryFolder::TemporaryFolder() {
  const char* parent = std::getenv("TMPDIR");
  std::string pattern = std::string(parent != nullptr && *parent == '/' ? parent : "/tmp") +
                        "/lumora-monitor-file-pack-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    // On failure path_ stays empty, and cause_ names the parent folder with the errno text.
    cause_ = pattern.substr(0, pattern.rfind('/')) + ": " + std::strerror(errno);
    return;
  }
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  if (path_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

}  // namespace pack
