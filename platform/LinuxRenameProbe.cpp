// Whether renaming a folder keeps what it holds, tried once per FUSE file
// system in a scratch folder of the run's own: some FUSE file systems empty
// a folder they rename.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/FolderDescriptors.h"
#include "platform/FolderMoving.h"
#include "platform/LinuxHost.h"

namespace platform {
namespace {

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

}  // namespace platform
