#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/DryRunHost.h"
#include "platform/LinuxHost.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CurrentDirectoryScope;
using testing_support::TempFolder;

// A check takes the package folder's lock before it looks; where there was
// no lock file to wait on, a run may begin just after. A staging folder the
// check then finds is that run's, not a leftover, when a run holds the lock
// once the check looks again, or when the folder has gone meanwhile.
TEST(DryRunHostTest, AStagingFolderOfARunThatBeganMeanwhileIsNoLeftover) {
  struct Case {
    const char* name;
    bool runHolds;
    bool folderStays;
    const char* reported;
  };
  for (const Case& c : {Case{"a run holds the lock", true, true, "run-in-progress"},
                        Case{"the run has ended", false, false, "run-in-progress"},
                        Case{"a leftover", false, true, "staging-folder-left"}}) {
    TempFolder root;
    fs::create_directories(root / "package");
    fs::create_directories(root / "shadow");
    const CurrentDirectoryScope inPackage(root / "package");
    platform::LinuxHost real(root.str() + "/records", 0);
    std::vector<std::string> codes;
    platform::DryRunHost host(real, (root / "shadow").string(),
                              [&codes](const platform::Explanation& e) { codes.emplace_back(e.code); });
    {
      const auto lock = host.LockFolder(".");  // no lock file: nothing to wait for
      ASSERT_NE(lock, nullptr);
    }
    fs::create_directory(root / "package" / "P");
    // The run: another process that holds the lock until it is ended.
    pid_t run = -1;
    if (c.runHolds) {
      const std::string file = (root / "package" / platform::kLockFileName).string();
      run = ::fork();
      ASSERT_GE(run, 0);
      if (run == 0) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ::flock(fd, LOCK_EX);
        for (;;) ::pause();
      }
      for (int i = 0; i < 500 && !real.IsLockHeld("."); ++i) ::usleep(10'000);
    }
    if (!c.folderStays) fs::remove(root / "package" / "P");
    host.Explain({"staging-folder-left", "P", ""});
    if (run > 0) {
      ::kill(run, SIGKILL);
      ::waitpid(run, nullptr, 0);
    }
    EXPECT_EQ(codes, std::vector<std::string>{c.reported}) << c.name;
    EXPECT_EQ(host.metRunInProgress(), std::string(c.reported) == "run-in-progress") << c.name;
  }
}

}  // namespace
