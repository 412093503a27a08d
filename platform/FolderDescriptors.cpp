#include "platform/FolderDescriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// True when a call's error says that the file system keeps no owners or
// permission bits (FAT and exFAT through FUSE, say), rather than that this
// process may not set them: the files are the process's own, just made.
bool KeepsNoAttributes(int error) { return error == ENOSYS || error == EOPNOTSUPP || error == EPERM; }

}  // namespace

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

bool ReadAttributes(int folder, const char* name, Attributes& attributes) {
  struct stat info;
  if (::fstatat(folder, name, &info, 0) != 0 || !S_ISDIR(info.st_mode)) return false;
  attributes.owner = info.st_uid;
  attributes.group = info.st_gid;
  attributes.folderMode = info.st_mode & 07777;
  attributes.fileMode = info.st_mode & 0666;
  return true;
}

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

Descriptor OpenParentOf(const ResolvedPath& resolved) {
  if (resolved.folder != AT_FDCWD) return Descriptor(::fcntl(resolved.folder, F_DUPFD_CLOEXEC, 0));
  const std::size_t slash = resolved.name.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : resolved.name.substr(0, slash);
  return Descriptor(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace platform
