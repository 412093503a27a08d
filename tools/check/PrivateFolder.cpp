/*
 * Makes a uniquely named working folder under a parent whose every ancestor passes WhyNotPrivate,
 * registers it with the Linux host, and removes it with its contents on destruction. A failure at
 * any step leaves path_ empty with the reason in cause_, and the destructor then does nothing.
 */
#include "tools/check/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace check {

std::string WhyNotPrivate(const std::string& folder) {
  char resolved[PATH_MAX];
  // The path is resolved first, so each real ancestor is then checked with lstat while the loop
  // walks up to the root.
  if (::realpath(folder.c_str(), resolved) == nullptr) return folder + ": " + std::strerror(errno);
  std::string path = resolved;
  for (;;) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return path + ": " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return path + ": not a folder";
    if (info.st_uid != 0 && info.st_uid != ::geteuid()) return path + ": belongs to another user";
    // A folder that group or others may write is accepted only with the sticky bit set.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0) {
      return path + ": others may write it and it is not sticky";
    }
    if (path == "/") return "";
    const std::size_t slash = path.rfind('/');
    // Drops the last component, so /var/tmp becomes /var and /var becomes /.
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
}

PrivateFolder::PrivateFolder(platform::LinuxHost& host, const std::string& parent) : host_(host) {
  cause_ = WhyNotPrivate(parent);
  if (!cause_.empty()) return;
  std::string path = parent + "/lumora-monitor-file-check-XXXXXX";
  if (::mkdtemp(path.data()) == nullptr) {
    cause_ = parent + ": " + std::strerror(errno);
    return;
  }
  // If the host refuses the folder, cause_ already holds the host's reason, and the new empty
  // folder is removed.
  if (!host_.AddPrivateFolder(path, cause_)) {
    ::rmdir(path.c_str());
    return;
  }
  path_ = path;
}

PrivateFolder::~PrivateFolder() {
  if (path_.empty()) return;
  // The contents are removed through the host first, because rmdir removes only an empty folder.
  std::vector<std::string> names;
  host_.ListFolder(path_, names);
  for (const std::string& name : names) host_.RemoveTree(path_ + "/" + name);
  ::rmdir(path_.c_str());
}

}  // namespace check
