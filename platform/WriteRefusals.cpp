/*
 * Tells, without writing anything, what would stop a run from adding to a folder, taking an entry
 * out of it, changing a path, or removing a whole tree. Each check returns the first refusal it
 * finds, as a code, the path and a detail. The checks build on each other: taking out runs the
 * adding checks and then the append-only check. Removing a tree runs the change checks on every
 * entry, plus the taking-out checks on each folder that has entries, recursing depth first.
 * Attributes come from statx where the file system reports both of them, and otherwise from the
 * FS_IOC_GETFLAGS ioctl.
 */
#include "platform/WriteRefusals.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/Descriptor.h"

namespace platform {
namespace {

constexpr std::string_view kReadOnlyMount = "read-only-mount";
constexpr std::string_view kAttribute = "attribute-refuses";
constexpr std::string_view kRefused = "host-refused";
constexpr std::string_view kMountPoint = "mount-point";

// The attributes immutable and append-only of `path` (not followed): from
// statx where the file system reports them there, else from the flags of
// an open folder or file.
struct Attributes {
  bool immutable = false;
  bool appendOnly = false;
};

Attributes AttributesOf(const std::string& path) {
  Attributes attributes;
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &info) != 0) return attributes;
  constexpr std::uint64_t kBoth = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  // Both bits must be in the mask; with only one reported, a clear bit could just mean unknown, so
  // the ioctl path is used instead.
  if ((info.stx_attributes_mask & kBoth) == kBoth) {
    attributes.immutable = (info.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
    attributes.appendOnly = (info.stx_attributes & STATX_ATTR_APPEND) != 0;
    return attributes;
  }
  // Only folders and regular files are opened for the ioctl; any other type reports neither
  // attribute.
  if (!S_ISDIR(info.stx_mode) && !S_ISREG(info.stx_mode)) return attributes;
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  int flags = 0;
  if (file.get() >= 0 && ::ioctl(file.get(), FS_IOC_GETFLAGS, &flags) == 0) {
    attributes.immutable = (flags & FS_IMMUTABLE_FL) != 0;
    attributes.appendOnly = (flags & FS_APPEND_FL) != 0;
  }
  return attributes;
}

bool IsMountRoot(const std::string& path) {
  struct statx info {};
  return ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &info) == 0 &&
         (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

std::optional<Refusal> AttributeRefusal(const std::string& path, bool appendOnlyRefuses) {
  const Attributes attributes = AttributesOf(path);
  if (attributes.immutable) return Refusal{kAttribute, path, "immutable"};
  if (attributes.appendOnly && appendOnlyRefuses) return Refusal{kAttribute, path, "append-only"};
  return std::nullopt;
}

}  // namespace

std::optional<Refusal> RefusalToAddIn(const std::string& folder) {
  struct statvfs fileSystem {};
  // A failing statvfs is not itself a refusal; the later checks still run.
  if (::statvfs(folder.c_str(), &fileSystem) == 0 && (fileSystem.f_flag & ST_RDONLY) != 0) {
    return Refusal{kReadOnlyMount, folder, ""};
  }
  // An append-only folder takes new entries.
  if (std::optional<Refusal> refusal = AttributeRefusal(folder, false)) return refusal;
  // AT_EACCESS checks with the effective ids, as the run's writes would use; adding an entry needs
  // both write and search permission.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return Refusal{kRefused, folder, folder + ": " + std::strerror(errno)};
  }
  return std::nullopt;
}

std::optional<Refusal> RefusalToTakeOutOf(const std::string& folder) {
  if (std::optional<Refusal> refusal = RefusalToAddIn(folder)) return refusal;
  // Append-only refuses only here: an append-only folder lets entries in but not out.
  return AttributeRefusal(folder, true);
}

std::optional<Refusal> RefusalToChange(const std::string& path) {
  if (std::optional<Refusal> refusal = AttributeRefusal(path, true)) return refusal;
  struct stat info {};
  struct stat folder {};
  const std::size_t slash = path.rfind('/');
  // The parent is taken from the text alone: "a" gives ".", "/a" gives "/", and "/x/a" gives "/x".
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  // When either path cannot be read there is nothing more to tell, so no refusal is given.
  if (::lstat(path.c_str(), &info) != 0 || ::lstat(parent.c_str(), &folder) != 0) return std::nullopt;
  // The system moves and removes no mount point (a bind mount keeps the
  // device number: the system says so itself where it can).
  if (S_ISDIR(info.st_mode) && (info.st_dev != folder.st_dev || IsMountRoot(path))) {
    return Refusal{kMountPoint, path, ""};
  }
  // In a sticky folder only the owner of an entry or of the folder (or
  // root) may take the entry out.
  const uid_t user = ::geteuid();
  if ((folder.st_mode & S_ISVTX) != 0 && user != 0 && info.st_uid != user && folder.st_uid != user) {
    return Refusal{kRefused, path, path + ": " + std::strerror(EPERM) + " (a sticky folder: not this user's)"};
  }
  return std::nullopt;
}

std::optional<Refusal> RefusalToRemoveTree(const std::string& path) {
  if (std::optional<Refusal> refusal = RefusalToChange(path)) return refusal;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(path.c_str()), ::closedir);
  if (folder == nullptr) return Refusal{kRefused, path, path + ": " + std::strerror(errno)};
  // The folder's own taking-out check runs once, and only when it has an entry, since an empty
  // folder has nothing to take out.
  bool empty = true;
  for (dirent* entry = ::readdir(folder.get()); entry != nullptr; entry = ::readdir(folder.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (empty) {
      if (std::optional<Refusal> refusal = RefusalToTakeOutOf(path)) return refusal;
      empty = false;
    }
    // Depth first: the first entry that refuses ends the walk, while an entry that lstat cannot
    // read gives no refusal.
    if (std::optional<Refusal> refusal = RefusalToRemoveTree(path + "/" + name)) return refusal;
  }
  return std::nullopt;
}

}  // namespace platform
