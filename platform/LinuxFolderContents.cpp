// Folders emptied and their contents moved by descriptor, and the marks of
// a replacement by content told from what others may have put there.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/FolderDescriptors.h"
#include "platform/FolderMoving.h"
#include "platform/LinuxHost.h"

namespace platform {
namespace {

// Moves the entries of one open folder into another (see
// Host::MoveContents); folders made take the attributes of `into`'s top.
bool MoveContentsAt(int fromFd, int intoFd, const Attributes& attributes) {
  // All names are read before any entry moves, so the loop works on a fixed list while entries
  // leave the folder.
  std::vector<std::string> names;
  if (!ReadFolderNames(fromFd, names)) return false;
  for (const std::string& name : names) {
    struct stat info;
    // A link is examined itself, not followed: it is never taken as a folder, and is renamed as it
    // stands.
    if (::fstatat(fromFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(info.st_mode)) {
      // A folder already at the target (EEXIST) is merged into; only a folder made here takes the
      // given attributes.
      const bool made = ::mkdirat(intoFd, name.c_str(), 0700) == 0;
      if (!made && errno != EEXIST) return false;
      Descriptor from(OpenFolderAt(fromFd, name.c_str()));
      Descriptor into(OpenFolderAt(intoFd, name.c_str()));
      // The target is flushed before the emptied source folder is removed, so the moved entries
      // are on disk before their old folder goes.
      if (!from.valid() || !into.valid() || (made && !Apply(into.get(), attributes, attributes.folderMode)) ||
          !MoveContentsAt(from.get(), into.get(), attributes) || ::fsync(into.get()) != 0 ||
          ::unlinkat(fromFd, name.c_str(), AT_REMOVEDIR) != 0) {
        return false;
      }
      continue;
    }
    // When a name already stands at the target, this fails with EEXIST, which the next line treats
    // as failure rather than retrying.
    if (::renameat2(fromFd, name.c_str(), intoFd, name.c_str(), RENAME_NOREPLACE) == 0) continue;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // A file system without the flag: never over what stands there.
    struct stat target;
    // Any entry found at the target fails the move. The check and the rename are two steps, so
    // they guard only against what stood there before.
    if (::fstatat(intoFd, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 ||
        ::renameat(fromFd, name.c_str(), intoFd, name.c_str()) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool LinuxHost::TryEmptyFolder(const std::string& path) {
  const ForgettingFolders forget(packageFolder_);
  const ResolvedPath resolved = Resolve(path);
  if (!resolved.reachable) return false;
  Descriptor folder(OpenFolderAt(resolved.folder, resolved.name.c_str()));
  // The folder is flushed after its contents go, so the removals reach the disk before success is
  // returned.
  return folder.valid() && RemoveContents(folder.get()) && ::fsync(folder.get()) == 0;
}

bool LinuxHost::TryMoveContents(const std::string& from, const std::string& into) {
  const ForgettingFolders forget(packageFolder_);
  const ResolvedPath source = Resolve(from);
  const ResolvedPath target = Resolve(into);
  if (!source.reachable || !target.reachable) return false;
  Descriptor fromFolder(OpenFolderAt(source.folder, source.name.c_str()));
  Descriptor intoFolder(OpenFolderAt(target.folder, target.name.c_str()));
  Attributes attributes;
  // The attributes come from the target folder itself ("."), so each folder made inside it matches
  // it.
  return fromFolder.valid() && intoFolder.valid() && ReadAttributes(intoFolder.get(), ".", attributes) &&
         MoveContentsAt(fromFolder.get(), intoFolder.get(), attributes) && ::fsync(intoFolder.get()) == 0;
}

bool LinuxHost::IsRunMark(const std::string& path) {
  const ResolvedPath resolved = Resolve(path);
  struct stat info;
  if (!resolved.reachable || ::fstatat(resolved.folder, resolved.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(info.st_mode) || info.st_nlink != 1) {
    return false;
  }
  // A file owned by root or by this user counts at once; any other owner leaves the verdict to the
  // folder it lies in.
  if (info.st_uid == 0 || info.st_uid == ::geteuid()) return true;
  Descriptor parent = OpenParentOf(resolved);
  return parent.valid() && KeepsNoOwners(parent.get());
}

}  // namespace platform
