/*
 * Sets and clears the immutable and append-only inode flags through the FS_IOC_GETFLAGS and
 * FS_IOC_SETFLAGS ioctls. The current flags are read first so that only the one bit changes.
 * ClearFileAttributes walks a tree without following links.
 */
#include "tests/support/FileAttributes.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace testing_support {

bool SetFileAttribute(const std::filesystem::path& path, FileAttribute attribute, bool on) {
  // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK keeps opening a FIFO from waiting.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  const int flag = attribute == FileAttribute::kImmutable ? FS_IMMUTABLE_FL : FS_APPEND_FL;
  const int wanted = on ? (flags | flag) : (flags & ~flag);
  // The set call is skipped when the bit already holds the wanted value.
  done = done && (wanted == flags || ::ioctl(fd, FS_IOC_SETFLAGS, &wanted) == 0);
  ::close(fd);
  return done;
}

void ClearFileAttributes(const std::filesystem::path& path) {
  std::error_code error;
  // Links are skipped, so the walk never leaves the tree through one.
  if (std::filesystem::is_symlink(path, error)) return;
  for (const FileAttribute attribute : {FileAttribute::kImmutable, FileAttribute::kAppendOnly}) {
    SetFileAttribute(path, attribute, false);
  }
  if (!std::filesystem::is_directory(path, error)) return;
  for (const auto& entry : std::filesystem::directory_iterator(path, error)) ClearFileAttributes(entry.path());
}

}  // namespace testing_support
