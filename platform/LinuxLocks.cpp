// Advisory locks of the Linux host: flock on a lock file in the folder,
// which a killed process releases with its descriptors.
//
// flock needs nothing but an open descriptor, and anyone who may read a
// folder can open it: a lock on the folder itself would let a user who may
// merely read an install location, or a package folder of root's, make
// every run wait its whole bound. So the lock is on a file in the folder
// that only those who may write the folder can open: made with the folder's
// owner and group, readable and writable by exactly the classes that may
// write the folder. The file lives only as long as the lock: the holder
// removes it before letting go, so a run leaves no file behind, and a run
// that got the lock on a file that has meanwhile left its name tries again.
// A killed run's file is taken, and removed, by the next run.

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
#include "platform/FolderDescriptors.h"
#include "platform/FolderMoving.h"
#include "platform/LinuxHost.h"
#include "platform/LockFileAccess.h"
#include "platform/TerminalMessage.h"
#include "platform/TextEncoding.h"

namespace platform {
namespace {

// True when the open lock file `file` is still the one named kLockFileName
// in `folder`, with no other name: a holder that let go removed it first,
// and a lock on a removed file keeps no one out.
bool IsStillTheLockFile(int folder, int file) {
  struct stat held;
  struct stat named;
  return ::fstat(file, &held) == 0 && held.st_nlink == 1 &&
         ::fstatat(folder, kLockFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

class HeldLock : public FolderLock {
 public:
  HeldLock() = default;
  // `removes`: the lock file goes before the lock is let go.
  HeldLock(Descriptor folder, Descriptor file, bool removes)
      : folder_(std::move(folder)), file_(std::move(file)), removes_(removes) {}
  ~HeldLock() override {
    if (!removes_ || !file_.valid()) return;
    // Only while the name still stands for the file held: a file someone
    // put in its place is not this lock's to remove.
    if (IsStillTheLockFile(folder_.get(), file_.get())) ::unlinkat(folder_.get(), kLockFileName, 0);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  Descriptor folder_;
  Descriptor file_;  // closing it releases the lock
  bool removes_ = false;
};


// The lock file of the open folder `folder`, made where it is missing and
// `mayMake` allows. Invalid when it cannot be had: this user may not make
// or open it (so may not write the folder either), or what stands under its
// name is not a plain file with one name and cannot be replaced by one.
Descriptor OpenLockFile(int folder, bool mayMake) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (mayMake) {
      Descriptor made(::openat(folder, kLockFileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (made.valid()) {
        GiveLockFileTheFolderWriters(made.get(), folder);
        return made;
      }
    }
    // Opened without blocking on a named pipe; flock needs no more than reading.
    Descriptor file(::openat(folder, kLockFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const int error = errno;
    struct stat info{};
    const bool plain = file.valid() && ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
    // A file system that keeps no owners or bits (FAT) lets everyone who
    // reaches it open everything: there the file's access tells nothing.
    if (plain && (!mayMake || KeepsNoOwners(file.get()) || OnlyTheFolderWritersMayOpen(file.get(), folder))) {
      return file;
    }
    if (!mayMake || (!file.valid() && error == EACCES)) break;
    // Anything else under the lock file's name (a link, a named pipe, a
    // folder, a second name of some file, or a file that a reader of the
    // folder may open) would leave the run without a lock, or let a reader
    // hold it: a run that may make the lock file removes it, never through
    // it, and makes its own.
    if (file.valid() && S_ISDIR(info.st_mode)) {
      if (!RemoveContents(file.get()) || ::unlinkat(folder, kLockFileName, AT_REMOVEDIR) != 0) break;
    } else if (::unlinkat(folder, kLockFileName, 0) != 0) {
      break;
    }
  }
  return Descriptor();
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

std::unique_ptr<FolderLock> LinuxHost::TryLockFolder(const std::string& path) {
  const ResolvedPath resolved = Resolve(path);
  if (!resolved.reachable) return std::make_unique<HeldLock>();
  Descriptor folder(::openat(resolved.folder, resolved.name.c_str(),
                             O_PATH | O_DIRECTORY | O_CLOEXEC | (resolved.beneath ? O_NOFOLLOW : 0)));
  if (!folder.valid()) return std::make_unique<HeldLock>();

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + lockWait_;
  bool announced = false;
  for (;;) {
    Descriptor file = OpenLockFile(folder.get(), makesLockFiles_);
    if (!file.valid()) return std::make_unique<HeldLock>();
    // Short waits first, so that a run that finds the lock just released
    // starts at once; then a steady poll that costs nothing.
    std::chrono::milliseconds pause(1);
    for (;;) {
      if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) break;
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) return std::make_unique<HeldLock>();  // cannot lock here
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
    if (IsStillTheLockFile(folder.get(), file.get())) {
      return std::make_unique<HeldLock>(std::move(folder), std::move(file), makesLockFiles_);
    }
    // The holder removed the file before letting go: the lock is now on
    // whatever file the name holds, if any.
  }
}

bool LinuxHost::IsLockHeld(const std::string& path) {
  const ResolvedPath resolved = Resolve(path);
  if (!resolved.reachable) return false;
  Descriptor folder(::openat(resolved.folder, resolved.name.c_str(),
                             O_PATH | O_DIRECTORY | O_CLOEXEC | (resolved.beneath ? O_NOFOLLOW : 0)));
  if (!folder.valid()) return false;
  // The system's list of locks tells, also for a lock file this user may
  // not open; a lock of this process's own is no other run's.
  Descriptor file(::openat(folder.get(), kLockFileName, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid()) return false;
  const pid_t holder = LockHolder(file.get());
  return holder != 0 && holder != ::getpid();
}

}  // namespace platform
