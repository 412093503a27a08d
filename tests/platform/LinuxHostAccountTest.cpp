// What the Linux host gives the run's own account: its refusals, each with
// the error of the call that failed, and a system log record that never
// reaches the terminal.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/LinuxHost.h"
#include "tests/support/TempFolder.h"

namespace {

using testing_support::TempFolder;
using testing_support::WriteFile;

class LinuxHostAccountTest : public ::testing::Test {
 protected:
  LinuxHostAccountTest() {
    host.SetExplanationSink([this](const platform::Explanation& e) {
      explained.push_back(std::string(e.code) + "|" + e.object + "|" + e.detail);
    });
  }
  TempFolder root;
  platform::LinuxHost host{root.str(), 0};
  std::vector<std::string> explained;
};

// Each failed operation says what the system answered, taken at the failing
// call (not after the descriptors the operation closed on its way out); a
// query that answers no is no refusal.
TEST_F(LinuxHostAccountTest, EachRefusalCarriesTheErrorOfTheFailingCall) {
  const std::string base = root.str();
  WriteFile(root / "A/file", "x");
  WriteFile(root / "B/file", "y");
  std::vector<std::string> names;
  // Braced cases run in order, so the explanations come in that order.
  struct Case {
    const char* name;
    bool failed;
    std::string expected;
  };
  const Case cases[] = {
      {"MakeFolder below a missing folder", !host.MakeFolder(base + "\\missing\\child"),
       "host-refused|" + base + "\\missing\\child|" + std::strerror(ENOENT)},
      {"Rename onto an existing name", host.Rename(base + "\\A", base + "\\B") == platform::MoveResult::kFailed,
       "host-refused|" + base + "\\A|" + std::strerror(EEXIST)},
      {"CopyTree onto an existing folder", !host.CopyTree(base + "\\A", base + "\\B", base),
       "host-refused|" + base + "\\B|" + std::strerror(EEXIST)},
      {"ListFolder of a file", !host.ListFolder(base + "\\A\\file", names),
       "host-refused|" + base + "\\A\\file|" + std::strerror(ENOTDIR)},
  };
  ASSERT_EQ(explained.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_TRUE(cases[i].failed) << cases[i].name;
    EXPECT_EQ(explained[i], cases[i].expected) << cases[i].name;
  }
  explained.clear();
  EXPECT_FALSE(host.Exists(base + "\\nothing"));
  EXPECT_FALSE(host.IsFolder(base + "\\A\\file"));
  EXPECT_TRUE(explained.empty());
}

// Without a log daemon's socket the record is dropped without a word on
// standard output or standard error. Shown only where the machine has no
// /dev/log: elsewhere the test would leave a record in the real log.
TEST(LinuxHostSystemLogTest, AMissingLogSocketIsSilent) {
  struct stat info;
  if (::stat("/dev/log", &info) == 0) GTEST_SKIP() << "this machine has a log daemon's socket";
  int output[2];
  ASSERT_EQ(::pipe(output), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(output[1], STDERR_FILENO);
    ::close(output[0]);
    platform::LinuxHost host;
    host.WriteSystemLog(true, "outcome=\"failed\" product=\"Lumora\"");
    host.WriteSystemLog(false, "outcome=\"installed\" product=\"Lumora\"");
    ::_exit(0);
  }
  ::close(output[1]);
  std::string written;
  char buffer[256];
  for (ssize_t count; (count = ::read(output[0], buffer, sizeof buffer)) > 0;) written.append(buffer, count);
  ::close(output[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(written, "");
}

}  // namespace
