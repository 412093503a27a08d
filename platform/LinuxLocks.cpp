// Advisory locks of the Linux host: flock on a descriptor of the folder, so
// nothing is written for them and a killed process releases its locks.

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/LinuxHost.h"

namespace platform {
namespace {

class HeldLock : public FolderLock {
 public:
  explicit HeldLock(Descriptor folder) : folder_(std::move(folder)) {}

 private:
  Descriptor folder_;  // closing it releases the lock
};

}  // namespace

std::unique_ptr<FolderLock> LinuxHost::LockFolder(const std::string& path) {
  const ResolvedPath resolved = Resolve(path);
  if (!resolved.reachable) return std::make_unique<HeldLock>(Descriptor());
  Descriptor folder(::openat(resolved.folder, resolved.name.c_str(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC | (resolved.belowPackage ? O_NOFOLLOW : 0)));
  if (!folder.valid()) return std::make_unique<HeldLock>(Descriptor());

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + lockWait_;
  // Short waits first, so that a run that finds the lock just released
  // starts at once; then a steady poll that costs nothing.
  std::chrono::milliseconds pause(1);
  for (;;) {
    if (::flock(folder.get(), LOCK_EX | LOCK_NB) == 0) return std::make_unique<HeldLock>(std::move(folder));
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return std::make_unique<HeldLock>(Descriptor());  // cannot lock here
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return nullptr;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace platform
