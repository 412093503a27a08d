#include "platform/LockFileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <pwd.h>
#include <grp.h>

#include <algorithm>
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

// The ACL a lock file in `folder` takes: the folder's, each entry with
// write given read and write and every other entry nothing; empty where the
// folder has none.
std::vector<unsigned char> LockFileAcl(int folder) {
  std::vector<unsigned char> acl = AccessAcl(folder);
  for (std::size_t at = kAclHeader; at + kAclEntry <= acl.size(); at += kAclEntry) {
    const unsigned permissions = acl[at + 2] | (acl[at + 3] << 8);
    acl[at + 2] = static_cast<unsigned char>((permissions & kWrite) != 0 ? kReadWrite : 0);
    acl[at + 3] = 0;
  }
  return acl;
}

// The access ACL of the open file `file`; empty where it has none.
std::vector<unsigned char> FileAcl(int file) {
  std::vector<unsigned char> acl(kAclHeader + 64 * kAclEntry);
  const ssize_t size = ::fgetxattr(file, kAccessAcl, acl.data(), acl.size());
  if (size <= 0) return {};
  acl.resize(static_cast<std::size_t>(size));
  return acl;
}

constexpr unsigned kAclUser = 0x02;

// Whether the user `uid` may write the folder of `info` (whose access ACL,
// made into a lock file's, is `acl`): its owner; a user named in the ACL
// with write; a member of its group where the group may write it.
bool MayWriteFolder(uid_t uid, const struct stat& info, const std::vector<unsigned char>& acl) {
  if (uid == 0 || uid == ::geteuid()) return true;
  if (uid == info.st_uid) return (info.st_mode & S_IWUSR) != 0;
  for (std::size_t at = kAclHeader; at + kAclEntry <= acl.size(); at += kAclEntry) {
    const unsigned tag = acl[at] | (acl[at + 1] << 8);
    const std::uint32_t id = acl[at + 4] | (acl[at + 5] << 8) | (acl[at + 6] << 16) | (std::uint32_t{acl[at + 7]} << 24);
    if (tag == kAclUser && id == uid) return acl[at + 2] != 0;
  }
  if ((info.st_mode & S_IWGRP) == 0) return false;
  // Group membership, as the system's user database tells it.
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return false;
  std::vector<gid_t> groups(256);
  int count = static_cast<int>(groups.size());
  if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) return false;
  return std::find(groups.begin(), groups.begin() + count, info.st_gid) != groups.begin() + count;
}

}  // namespace

bool OnlyTheFolderWritersMayOpen(int lockFile, int folder) {
  struct stat file;
  struct stat folderInfo;
  if (::fstat(lockFile, &file) != 0 || ::fstat(folder, &folderInfo) != 0) return false;
  const std::vector<unsigned char> acl = LockFileAcl(folder);
  const bool accessAsMade = acl.empty() ? FileAcl(lockFile).empty() && (file.st_mode & 0777) == LockFileMode(folderInfo.st_mode)
                                        : FileAcl(lockFile) == acl;
  // The group's access goes to the folder's group only.
  const bool groupAsMade = file.st_gid == folderInfo.st_gid || (file.st_mode & S_IRWXG) == 0;
  return accessAsMade && groupAsMade && MayWriteFolder(file.st_uid, folderInfo, acl);
}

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
  const std::vector<unsigned char> acl = LockFileAcl(folder);
  if (!acl.empty() && ::fsetxattr(lockFile, kAccessAcl, acl.data(), acl.size(), 0) == 0) return;
  // No ACL of the folder's: none inherited from its default ACL either, so
  // that the mode bits alone decide.
  ::fremovexattr(lockFile, kAccessAcl);
  ::fchmod(lockFile, LockFileMode(folderInfo.st_mode));
}

}  // namespace platform
