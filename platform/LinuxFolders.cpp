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

#include "platform/FolderMoving.h"
#include "platform/LinuxHost.h"

namespace platform {
namespace {

// The names in an open folder, "." and ".." left out. Takes its own
// duplicate of the descriptor, since the listing closes what it reads from.
bool ReadFolderNames(int folderFd, std::vector<std::string>& names) {
  const int listFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  if (listFd < 0) return false;
  DIR* dir = ::fdopendir(listFd);
  if (dir == nullptr) {
    ::close(listFd);
    return false;
  }
  ::rewinddir(dir);
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  const bool complete = errno == 0;
  ::closedir(dir);
  return complete;
}

int OpenFolderAt(int parentFd, const char* name) {
  return ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Removes the contents of an open folder.
bool RemoveContents(int folderFd) {
  std::vector<std::string> names;
  if (!ReadFolderNames(folderFd, names)) return false;
  for (const std::string& name : names) {
    struct stat info;
    if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(info.st_mode)) {
      Descriptor child(OpenFolderAt(folderFd, name.c_str()));
      if (!child.valid() || !RemoveContents(child.get())) return false;
      if (::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) != 0) return false;
    } else if (::unlinkat(folderFd, name.c_str(), 0) != 0) {
      return false;
    }
  }
  return true;
}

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

// Owner, group and permission bits for what is written into a store, taken
// from a folder there: a store that the product reads as an ordinary user
// must stay readable to it, whatever the installer's umask.
struct Attributes {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t folderMode = 0755;
  mode_t fileMode = 0644;  // the folder's bits without execute
};

bool ReadAttributes(int folder, const char* name, Attributes& attributes) {
  struct stat info;
  if (::fstatat(folder, name, &info, 0) != 0 || !S_ISDIR(info.st_mode)) return false;
  attributes.owner = info.st_uid;
  attributes.group = info.st_gid;
  attributes.folderMode = info.st_mode & 07777;
  attributes.fileMode = info.st_mode & 0666;
  return true;
}

// True when a call's error says that the file system keeps no owners or
// permission bits (FAT and exFAT through FUSE, say), rather than that this
// process may not set them: the files are the process's own, just made.
bool KeepsNoAttributes(int error) { return error == ENOSYS || error == EOPNOTSUPP || error == EPERM; }

// Gives an open file or folder, which the process has just made, its owner
// and group where the process may set them (the group alone, or neither,
// where it may not), then its bits: a change of owner clears set-id bits.
// On a file system that keeps no owners or bits the file goes without.
bool Apply(int fd, const Attributes& attributes, mode_t mode) {
  if (::fchown(fd, attributes.owner, attributes.group) != 0) {
    [[maybe_unused]] const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), attributes.group);
  }
  return ::fchmod(fd, mode) == 0 || KeepsNoAttributes(errno);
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

// Lets go of the folders the package folder holds open when a call that
// removes or renames something returns: what they stood for may have gone.
class ForgettingFolders {
 public:
  explicit ForgettingFolders(PackageFolder& folder) : folder_(folder) {}
  ~ForgettingFolders() { folder_.ForgetFolders(); }
  ForgettingFolders(const ForgettingFolders&) = delete;
  ForgettingFolders& operator=(const ForgettingFolders&) = delete;

 private:
  PackageFolder& folder_;
};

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

bool LinuxHost::MakeFolder(const std::string& path) {
  const ResolvedPath resolved = Resolve(path);
  return resolved.reachable && !resolved.ancestor && ::mkdirat(resolved.folder, resolved.name.c_str(), 0777) == 0;
}

bool LinuxHost::MakeFolders(const std::string& path) {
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

bool LinuxHost::RemoveTree(const std::string& path) {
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

bool LinuxHost::CopyTree(const std::string& source, const std::string& destination,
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

// The folder that holds what `resolved` names, open for the calls below.
Descriptor OpenParentOf(const ResolvedPath& resolved) {
  if (resolved.folder != AT_FDCWD) return Descriptor(::fcntl(resolved.folder, F_DUPFD_CLOEXEC, 0));
  const std::size_t slash = resolved.name.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : resolved.name.substr(0, slash);
  return Descriptor(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

bool IsFolderAt(const ResolvedPath& resolved) {
  struct stat info;
  return ::fstatat(resolved.folder, resolved.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// A folder of the process's own, made in `parent` under a fresh name and
// worked in only through descriptors opened without following links: a
// name someone swaps meanwhile, for a link or a folder of theirs, can lead
// no call outside what it stood for. (Owner and bits cannot vouch for it:
// the FUSE file systems this serves may keep neither.) Removed with what
// is left in it on destruction.
class ScratchFolder {
 public:
  explicit ScratchFolder(int parent) : parent_(parent) {
    for (int attempt = 0; attempt < 8 && !folder_.valid(); ++attempt) {
      // A transient name: a run cut short leaves it to the next one's
      // leftover clearing.
      char name[64];
      std::snprintf(name, sizeof name, ".lmfs-probe-%d-%d.lmfs-new", static_cast<int>(::getpid()), attempt);
      if (::mkdirat(parent, name, 0700) != 0) continue;
      name_ = name;
      folder_ = Descriptor(OpenFolderAt(parent, name));
      if (!folder_.valid()) return;
    }
  }
  ~ScratchFolder() {
    if (!folder_.valid()) return;
    RemoveContents(folder_.get());
    ::unlinkat(parent_, name_.c_str(), AT_REMOVEDIR);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  int get() const { return folder_.get(); }
  bool valid() const { return folder_.valid(); }

 private:
  int parent_;
  std::string name_;
  Descriptor folder_;
};

// Tries, in a scratch folder of its own in the folder `parent`, whether
// renaming a folder keeps what it holds: a folder with one file, renamed
// once. True where it cannot be tried.
bool TryFolderRename(int parent) {
  const ScratchFolder scratch(parent);
  if (!scratch.valid() || ::mkdirat(scratch.get(), "first", 0700) != 0) return true;
  Descriptor first(OpenFolderAt(scratch.get(), "first"));
  if (!first.valid()) return true;
  Descriptor file(::openat(first.get(), "held", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.valid() || ::write(file.get(), "x", 1) != 1 || ::close(file.release()) != 0 ||
      ::renameat(scratch.get(), "first", scratch.get(), "second") != 0) {
    return true;
  }
  Descriptor second(OpenFolderAt(scratch.get(), "second"));
  struct stat info;
  return !second.valid() || ::fstatat(second.get(), "held", &info, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

bool LinuxHost::FolderRenameKeepsContents(const ResolvedPath& resolved) {
  // Only a FUSE file system has been seen to lose a renamed folder's contents.
  Descriptor parent = OpenParentOf(resolved);
  struct statfs system;
  struct stat info;
  if (!parent.valid() || ::fstatfs(parent.get(), &system) != 0 || static_cast<long>(system.f_type) != kFuseMagic ||
      ::fstat(parent.get(), &info) != 0) {
    return true;
  }
  const auto known = folderRenameKeepsContents_.find(info.st_dev);
  if (known != folderRenameKeepsContents_.end()) return known->second;
  const bool keeps = TryFolderRename(parent.get());
  folderRenameKeepsContents_[info.st_dev] = keeps;
  return keeps;
}

namespace {

// A folder this file system would empty by renaming it cannot be moved.
bool CannotMoveFolder(LinuxHost& host, const ResolvedPath& resolved) {
  return IsFolderAt(resolved) && !host.FolderRenameKeepsContents(resolved);
}

}  // namespace

MoveResult LinuxHost::Rename(const std::string& from, const std::string& to) {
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

MoveResult LinuxHost::Exchange(const std::string& first, const std::string& second) {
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

bool LinuxHost::ListFolder(const std::string& path, std::vector<std::string>& names) {
  const ResolvedPath resolved = Resolve(path);
  if (!resolved.reachable) return false;
  Descriptor folder(OpenFolderAt(resolved.folder, resolved.name.c_str()));
  return folder.valid() && ReadFolderNames(folder.get(), names);
}

namespace {

// Moves the entries of one open folder into another (see
// Host::MoveContents); folders made take the attributes of `into`'s top.
bool MoveContentsAt(int fromFd, int intoFd, const Attributes& attributes) {
  std::vector<std::string> names;
  if (!ReadFolderNames(fromFd, names)) return false;
  for (const std::string& name : names) {
    struct stat info;
    if (::fstatat(fromFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(info.st_mode)) {
      const bool made = ::mkdirat(intoFd, name.c_str(), 0700) == 0;
      if (!made && errno != EEXIST) return false;
      Descriptor from(OpenFolderAt(fromFd, name.c_str()));
      Descriptor into(OpenFolderAt(intoFd, name.c_str()));
      if (!from.valid() || !into.valid() || (made && !Apply(into.get(), attributes, attributes.folderMode)) ||
          !MoveContentsAt(from.get(), into.get(), attributes) || ::fsync(into.get()) != 0 ||
          ::unlinkat(fromFd, name.c_str(), AT_REMOVEDIR) != 0) {
        return false;
      }
      continue;
    }
    if (::renameat2(fromFd, name.c_str(), intoFd, name.c_str(), RENAME_NOREPLACE) == 0) continue;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // A file system without the flag: never over what stands there.
    struct stat target;
    if (::fstatat(intoFd, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 ||
        ::renameat(fromFd, name.c_str(), intoFd, name.c_str()) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool LinuxHost::EmptyFolder(const std::string& path) {
  const ForgettingFolders forget(packageFolder_);
  const ResolvedPath resolved = Resolve(path);
  if (!resolved.reachable) return false;
  Descriptor folder(OpenFolderAt(resolved.folder, resolved.name.c_str()));
  return folder.valid() && RemoveContents(folder.get()) && ::fsync(folder.get()) == 0;
}

bool LinuxHost::MoveContents(const std::string& from, const std::string& into) {
  const ForgettingFolders forget(packageFolder_);
  const ResolvedPath source = Resolve(from);
  const ResolvedPath target = Resolve(into);
  if (!source.reachable || !target.reachable) return false;
  Descriptor fromFolder(OpenFolderAt(source.folder, source.name.c_str()));
  Descriptor intoFolder(OpenFolderAt(target.folder, target.name.c_str()));
  Attributes attributes;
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
  if (info.st_uid == 0 || info.st_uid == ::geteuid()) return true;
  Descriptor parent = OpenParentOf(resolved);
  return parent.valid() && KeepsNoOwners(parent.get());
}

bool LinuxHost::SyncFolder(const std::string& path) {
  const ResolvedPath resolved = Resolve(path);
  if (!resolved.reachable) return false;
  Descriptor folder(::openat(resolved.folder, resolved.name.c_str(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC | (resolved.beneath ? O_NOFOLLOW : 0)));
  return folder.valid() && ::fsync(folder.get()) == 0;
}

}  // namespace platform
