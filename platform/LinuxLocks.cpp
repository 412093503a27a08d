// Advisory locks of the Linux host: flock on a lock file in the folder,
// which a killed process releases with its descriptors.
//
// flock needs nothing but an open descriptor, and anyone who may read a
// folder can open it: a lock on the folder itself would let a user who may
// merely read an install location, or a package folder of root's, make
// every run wait its whole bound. So the lock is on a file in the folder
// that only those who may write the folder can open: made by the first run
// with the folder's owner and group, readable and writable by exactly the
// classes that may write the folder, and left there for the next run.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Language.h"
#include "platform/LinuxHost.h"
#include "platform/TerminalMessage.h"
#include "platform/TextEncoding.h"

namespace platform {
namespace {

class HeldLock : public FolderLock {
 public:
  explicit HeldLock(Descriptor file) : file_(std::move(file)) {}

 private:
  Descriptor file_;  // closing it releases the lock
};

// Read and write for each class (owner, group, others) that may write a
// folder of mode `folderMode`, and for no other.
mode_t LockFileMode(mode_t folderMode) {
  return ((folderMode & S_IWUSR) != 0 ? S_IRUSR | S_IWUSR : 0) |
         ((folderMode & S_IWGRP) != 0 ? S_IRGRP | S_IWGRP : 0) |
         ((folderMode & S_IWOTH) != 0 ? S_IROTH | S_IWOTH : 0);
}

// The lock file of the open folder `folder`, made where it is missing and
// `mayMake` allows. Invalid when it cannot be had: this user may not make
// or open it (so may not write the folder either), or what stands under its
// name is not a plain file with one name.
Descriptor OpenLockFile(int folder, bool mayMake) {
  if (mayMake) {
    Descriptor made(::openat(folder, kLockFileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat folderInfo;
    if (made.valid() && ::fstat(folder, &folderInfo) == 0) {
      // The owner where the process may set it (as root); the bits after it,
      // since a change of owner may clear them.
      [[maybe_unused]] const int owned = ::fchown(made.get(), folderInfo.st_uid, folderInfo.st_gid);
      ::fchmod(made.get(), LockFileMode(folderInfo.st_mode));
      return made;
    }
    if (made.valid()) return made;
  }
  // Opened without blocking on a named pipe; flock needs no more than reading.
  Descriptor file(::openat(folder, kLockFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info;
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
    return Descriptor();
  }
  return file;
}

// The process that holds the flock on the open file `file`, as /proc/locks
// tells it ("1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"); 0 when unknown.
pid_t LockHolder(int file) {
  struct stat info;
  if (::fstat(file, &info) != 0) return 0;
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string id, kind, advisory, access, device;
    long pid = 0;
    if (!(fields >> id >> kind) || kind != "FLOCK" || !(fields >> advisory >> access >> pid >> device)) continue;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(device.c_str(), "%x:%x:%llu", &major, &minor, &inode) == 3 && inode == info.st_ino &&
        major == ::major(info.st_dev) && minor == ::minor(info.st_dev)) {
      return static_cast<pid_t>(pid);
    }
  }
  return 0;
}

// "NAME" of the process `pid` as the system names it, or "".
std::string ProcessName(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

std::string WaitNotice(const std::string& folder, pid_t holder) {
  const bool japanese = IsJapaneseSetting(LanguageSettingOfEnvironment());
  const std::string program = std::string(program_invocation_short_name) + ": ";
  std::string text = japanese ? program + folder + " のロックが解放されるのを待っています"
                              : program + "waiting for the lock on " + folder;
  if (holder != 0) {
    const std::string who = std::to_string(holder) + " (" + ProcessName(holder) + ")";
    text += japanese ? "（保持しているプロセス: " + who + "）" : ", held by process " + who;
  }
  return text + (japanese ? "…\n" : " ...\n");
}

}  // namespace

std::unique_ptr<FolderLock> LinuxHost::LockFolder(const std::string& path) {
  const ResolvedPath resolved = Resolve(path);
  if (!resolved.reachable) return std::make_unique<HeldLock>(Descriptor());
  Descriptor folder(::openat(resolved.folder, resolved.name.c_str(),
                             O_PATH | O_DIRECTORY | O_CLOEXEC | (resolved.belowPackage ? O_NOFOLLOW : 0)));
  if (!folder.valid()) return std::make_unique<HeldLock>(Descriptor());
  Descriptor file = OpenLockFile(folder.get(), makesLockFiles_);
  if (!file.valid()) return std::make_unique<HeldLock>(Descriptor());

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + lockWait_;
  // Short waits first, so that a run that finds the lock just released
  // starts at once; then a steady poll that costs nothing.
  std::chrono::milliseconds pause(1);
  bool announced = false;
  for (;;) {
    if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) return std::make_unique<HeldLock>(std::move(file));
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return std::make_unique<HeldLock>(Descriptor());  // cannot lock here
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return nullptr;
    // A person at a terminal learns what the run waits for, once.
    if (!announced && !quiet_ && lockWait_ > std::chrono::milliseconds(0) && isatty(STDERR_FILENO) == 1) {
      std::string shown = resolved.name == "." && resolved.belowPackage ? std::string() : path;
      if (shown.empty()) packageFolder_.Path(shown);
      WriteToStandardError(Utf8ToNarrow(WaitNotice(NarrowToUtf8(shown), LockHolder(file.get()))));
      announced = true;
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace platform
