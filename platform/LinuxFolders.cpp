// Folder services of the Linux host. Every call acts on a name inside a
// folder descriptor (see PackageFolder), and tree walks work on descriptors
// relative to their parent and never follow links, so a link inside a tree
// can neither redirect a removal nor smuggle outside files into a copy.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/FolderDescriptors.h"
#include "platform/FolderMoving.h"
#include "platform/LinuxHost.h"

namespace platform {
namespace {

// Copies exactly `size` bytes, the size the source had when it was opened:
// a file that grows or shrinks meanwhile is being changed, and fails the copy.
bool CopyFileContents(int sourceFd, int targetFd, std::uint64_t size) {
  char buffer[64 * 1024];
  std::uint64_t copied = 0;
  for (;;) {
    const ssize_t count = ::read(sourceFd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (count == 0) return copied == size;
    copied += static_cast<std::uint64_t>(count);
    if (copied > size) return false;
    for (ssize_t done = 0; done < count;) {
      const ssize_t wrote = ::write(targetFd, buffer + done, static_cast<std::size_t>(count - done));
      if (wrote < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += wrote;
    }
  }
}

// Opens a file of a tree being copied, as what it is now, not what its
// name said a moment ago: never through a link, never blocking on a named
// pipe, and only a regular file; below the package folder only one with a
// single name (a second name could stand for a file elsewhere), within
// what is left of the copy's bound.
Descriptor OpenCopySource(int folderFd, const char* name, bool belowPackage, std::uint64_t& budget,
                          std::uint64_t& size) {
  Descriptor file(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info;
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      (belowPackage && info.st_nlink != 1) || static_cast<std::uint64_t>(info.st_size) > budget) {
    return Descriptor();
  }
  size = static_cast<std::uint64_t>(info.st_size);
  budget -= size;
  return file;
}

// What a copy works with: the attributes it gives, whether its source lies
// below the package folder, and how many bytes it may still copy.
struct CopyRules {
  Attributes attributes;
  bool belowPackage = false;
  std::uint64_t budget = kCopyLimitBytes;
};

// Copies the contents of one open folder into another. Every file and folder
// written is listed in `written` (relative to the copy's top folder, each
// folder after its contents) for the flush that follows the whole copy.
bool CopyContents(int sourceFd, int targetFd, CopyRules& rules, const std::string& relative,
                  std::vector<std::string>& written) {
  const Attributes& attributes = rules.attributes;
  std::vector<std::string> names;
  if (!ReadFolderNames(sourceFd, names)) return false;
  for (const std::string& name : names) {
    struct stat info;
    if (::fstatat(sourceFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(info.st_mode)) {
      if (::mkdirat(targetFd, name.c_str(), 0700) != 0) return false;
      Descriptor from(OpenFolderAt(sourceFd, name.c_str()));
      Descriptor to(OpenFolderAt(targetFd, name.c_str()));
      if (!from.valid() || !to.valid() || !Apply(to.get(), attributes, attributes.folderMode) ||
          !CopyContents(from.get(), to.get(), rules, relative + name + "/", written)) {
        return false;
      }
      written.push_back(relative + name);
    } else if (S_ISREG(info.st_mode)) {
      std::uint64_t size = 0;
      Descriptor from = OpenCopySource(sourceFd, name.c_str(), rules.belowPackage, rules.budget, size);
      Descriptor to(::openat(targetFd, name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (!from.valid() || !to.valid()) return false;
      if (!CopyFileContents(from.get(), to.get(), size) || !Apply(to.get(), attributes, attributes.fileMode)) {
        return false;
      }
      // Starts writing the file out now, so that the flushes after the
      // copy find every file of it on its way and commit them together.
      ::sync_file_range(to.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
      written.push_back(relative + name);
    } else {
      return false;  // links, devices and the like are not part of a profile
    }
  }
  return true;
}

// Flushes what a copy wrote, then the copy's top folder. Flushing only after
// the whole tree is written lets the first flush carry the rest with it in
// one journal commit, where one flush per file right after writing it would
// commit once per file.
bool FlushCopy(int topFd, const std::vector<std::string>& written) {
  for (const std::string& path : written) {
    Descriptor entry(::openat(topFd, path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!entry.valid() || ::fsync(entry.get()) != 0) return false;
  }
  return ::fsync(topFd) == 0;
}

}  // namespace

bool LinuxHost::Exists(const std::string& path) {
  const ResolvedPath resolved = Resolve(path);
  if (resolved.ancestor) return true;
  struct stat info;
  return resolved.reachable &&
         ::fstatat(resolved.folder, resolved.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool LinuxHost::IsFolder(const std::string& path) {
  const ResolvedPath resolved = Resolve(path);
  if (resolved.ancestor) return true;
  struct stat info;
  return resolved.reachable &&
         ::fstatat(resolved.folder, resolved.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(info.st_mode);
}

bool LinuxHost::TryMakeFolder(const std::string& path) {
  const ResolvedPath resolved = Resolve(path);
  return resolved.reachable && !resolved.ancestor && ::mkdirat(resolved.folder, resolved.name.c_str(), 0777) == 0;
}

bool LinuxHost::TryMakeFolders(const std::string& path) {
  // Each folder on the way, unless it is there already; a folder made takes
  // the attributes of the one it is made in. The folders the package folder
  // lies in are there, and never made anew.
  const auto makeOne = [this](const std::string& parent, const std::string& folder) {
    const ResolvedPath resolved = Resolve(folder);
    if (resolved.ancestor) return true;
    if (!resolved.reachable) return false;
    if (::mkdirat(resolved.folder, resolved.name.c_str(), 0700) != 0) return errno == EEXIST;
    const ResolvedPath outer = Resolve(parent);
    Attributes attributes;
    Descriptor made(OpenFolderAt(resolved.folder, resolved.name.c_str()));
    return outer.reachable && ReadAttributes(outer.folder, outer.name.c_str(), attributes) && made.valid() &&
           Apply(made.get(), attributes, attributes.folderMode);
  };
  // Every prefix is formed as the whole path is anchored, so each one lies
  // where the whole does.
  const PackageFolder::AnchoredPath anchored = packageFolder_.Anchor(path);
  const std::string& part = anchored.place.native;
  const auto join = [&anchored](std::string_view prefix) {
    return anchored.anchor.empty() ? std::string(prefix) : anchored.anchor + "/" + std::string(prefix);
  };
  std::string parent = anchored.anchor.empty() ? std::string(part.starts_with('/') ? "/" : ".") : anchored.anchor;
  for (std::size_t slash = part.find('/', 1); slash != std::string::npos; slash = part.find('/', slash + 1)) {
    const std::string folder = join(std::string_view(part).substr(0, slash));
    if (!makeOne(parent, folder)) return false;
    parent = folder;
  }
  const std::string whole = join(part);
  return makeOne(parent, whole) && IsFolder(whole);
}

bool LinuxHost::TryRemoveTree(const std::string& path) {
  const ForgettingFolders forget(packageFolder_);
  const ResolvedPath resolved = Resolve(path);
  struct stat info;
  // The package folder itself is never removed.
  if (!resolved.reachable || resolved.name.empty() || resolved.name == "." ||
      ::fstatat(resolved.folder, resolved.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  if (!S_ISDIR(info.st_mode)) return ::unlinkat(resolved.folder, resolved.name.c_str(), 0) == 0;
  Descriptor folder(OpenFolderAt(resolved.folder, resolved.name.c_str()));
  if (!folder.valid() || !RemoveContents(folder.get())) return false;
  return ::unlinkat(resolved.folder, resolved.name.c_str(), AT_REMOVEDIR) == 0;
}

bool LinuxHost::TryCopyTree(const std::string& source, const std::string& destination,
                         const std::string& attributesFrom) {
  const ResolvedPath from = Resolve(source);
  const ResolvedPath to = Resolve(destination);
  const ResolvedPath like = Resolve(attributesFrom);
  CopyRules rules;
  rules.belowPackage = from.belowPackage;
  if (!from.reachable || !to.reachable || !like.reachable ||
      !ReadAttributes(like.folder, like.name.c_str(), rules.attributes)) {
    return false;
  }
  Descriptor sourceFolder(OpenFolderAt(from.folder, from.name.c_str()));
  if (!sourceFolder.valid() || ::mkdirat(to.folder, to.name.c_str(), 0700) != 0) return false;
  Descriptor targetFolder(OpenFolderAt(to.folder, to.name.c_str()));
  std::vector<std::string> written;
  return targetFolder.valid() && Apply(targetFolder.get(), rules.attributes, rules.attributes.folderMode) &&
         CopyContents(sourceFolder.get(), targetFolder.get(), rules, "", written) &&
         FlushCopy(targetFolder.get(), written);
}

namespace {

// What a failed rename's error says: EXDEV from a rename within one folder
// tree means the file system cannot move that folder (an overlay whose lower
// layer holds it, mounted without redirect_dir, as container engines mount
// them).
MoveResult MoveFailure(int error) { return error == EXDEV ? MoveResult::kImmovable : MoveResult::kFailed; }

bool IsFolderAt(const ResolvedPath& resolved) {
  struct stat info;
  return ::fstatat(resolved.folder, resolved.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// A folder this file system would empty by renaming it cannot be moved.
bool CannotMoveFolder(LinuxHost& host, const ResolvedPath& resolved) {
  return IsFolderAt(resolved) && !host.FolderRenameKeepsContents(resolved);
}

}  // namespace

MoveResult LinuxHost::TryRename(const std::string& from, const std::string& to) {
  const ForgettingFolders forget(packageFolder_);
  const ResolvedPath source = Resolve(from);
  const ResolvedPath target = Resolve(to);
  if (!source.reachable || !target.reachable) return MoveResult::kFailed;
  if (CannotMoveFolder(*this, source)) return MoveResult::kImmovable;
  // Never replace what stands at the target.
  if (::renameat2(source.folder, source.name.c_str(), target.folder, target.name.c_str(), RENAME_NOREPLACE) ==
      0) {
    return MoveResult::kMoved;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return MoveFailure(errno);
  struct stat info;
  if (::fstatat(target.folder, target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return MoveResult::kFailed;
  if (::renameat(source.folder, source.name.c_str(), target.folder, target.name.c_str()) == 0) {
    return MoveResult::kMoved;
  }
  return MoveFailure(errno);
}

MoveResult LinuxHost::TryExchange(const std::string& first, const std::string& second) {
  const ForgettingFolders forget(packageFolder_);
  const ResolvedPath one = Resolve(first);
  const ResolvedPath other = Resolve(second);
  if (!one.reachable || !other.reachable) return MoveResult::kFailed;
  if (CannotMoveFolder(*this, one) || CannotMoveFolder(*this, other)) return MoveResult::kImmovable;
  if (::renameat2(one.folder, one.name.c_str(), other.folder, other.name.c_str(), RENAME_EXCHANGE) == 0) {
    return MoveResult::kMoved;
  }
  if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) return MoveResult::kUnsupported;
  return MoveFailure(errno);
}

bool LinuxHost::TryListFolder(const std::string& path, std::vector<std::string>& names) {
  const ResolvedPath resolved = Resolve(path);
  if (!resolved.reachable) return false;
  Descriptor folder(OpenFolderAt(resolved.folder, resolved.name.c_str()));
  return folder.valid() && ReadFolderNames(folder.get(), names);
}

bool LinuxHost::TrySyncFolder(const std::string& path) {
  const ResolvedPath resolved = Resolve(path);
  if (!resolved.reachable) return false;
  Descriptor folder(::openat(resolved.folder, resolved.name.c_str(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC | (resolved.beneath ? O_NOFOLLOW : 0)));
  return folder.valid() && ::fsync(folder.get()) == 0;
}

}  // namespace platform
