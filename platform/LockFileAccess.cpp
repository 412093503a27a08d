#include "platform/LockFileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/Descriptor.h"

namespace platform {
namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";
// The kernel's form of an ACL: a 4-byte version, then 8-byte entries of a
// 2-byte tag, 2-byte permissions and a 4-byte id, little-endian.
constexpr std::size_t kAclHeader = 4;
constexpr std::size_t kAclEntry = 8;
constexpr unsigned kWrite = 2;
constexpr unsigned kReadWrite = 6;

// The folder's access ACL, in the kernel's form; empty where it has none
// (its mode bits alone then say who may write it).
std::vector<unsigned char> AccessAcl(int folder) {
  // The folder is held for paths only: read its attributes through a
  // descriptor opened for reading.
  const Descriptor readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!readable.valid()) return {};
  std::vector<unsigned char> acl(kAclHeader + 64 * kAclEntry);
  const ssize_t size = ::fgetxattr(readable.get(), kAccessAcl, acl.data(), acl.size());
  if (size < static_cast<ssize_t>(kAclHeader) || (static_cast<std::size_t>(size) - kAclHeader) % kAclEntry != 0) {
    return {};
  }
  acl.resize(static_cast<std::size_t>(size));
  return acl;
}

}  // namespace

mode_t LockFileMode(mode_t folderMode) {
  return ((folderMode & S_IWUSR) != 0 ? S_IRUSR | S_IWUSR : 0) |
         ((folderMode & S_IWGRP) != 0 ? S_IRGRP | S_IWGRP : 0) |
         ((folderMode & S_IWOTH) != 0 ? S_IROTH | S_IWOTH : 0);
}

void GiveLockFileTheFolderWriters(int lockFile, int folder) {
  struct stat folderInfo;
  if (::fstat(folder, &folderInfo) != 0) return;
  // The owner where the process may set it (as root); the bits after it,
  // since a change of owner may clear them.
  [[maybe_unused]] const int owned = ::fchown(lockFile, folderInfo.st_uid, folderInfo.st_gid);
  std::vector<unsigned char> acl = AccessAcl(folder);
  if (!acl.empty()) {
    for (std::size_t at = kAclHeader; at + kAclEntry <= acl.size(); at += kAclEntry) {
      const unsigned permissions = acl[at + 2] | (acl[at + 3] << 8);
      const unsigned given = (permissions & kWrite) != 0 ? kReadWrite : 0;
      acl[at + 2] = static_cast<unsigned char>(given);
      acl[at + 3] = 0;
    }
    if (::fsetxattr(lockFile, kAccessAcl, acl.data(), acl.size(), 0) == 0) return;
  }
  // No ACL of the folder's: none inherited from its default ACL either, so
  // that the mode bits alone decide.
  ::fremovexattr(lockFile, kAccessAcl);
  ::fchmod(lockFile, LockFileMode(folderInfo.st_mode));
}

}  // namespace platform
