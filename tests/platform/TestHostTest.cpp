/*
 * Tests the TestHost wrapper around a LinuxHost rooted in a temporary folder. It records every
 * call in order, including the ones it fails, and fails chosen calls in four ways: by operation
 * and path substring, by call number, by capping the bytes per write, and by breaking a copy
 * halfway. Messages it is asked to show are kept in `messages`.
 */
#include <gtest/gtest.h>

#include "platform/LinuxHost.h"
#include "platform/testing/TestHost.h"
#include "tests/support/TempFolder.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

TEST(TestHostTest, RecordsCallsAndFailsChosenOnes) {
  TempFolder root;
  platform::LinuxHost real(root.str(), 0);
  platform::TestHost host(real);
  // "/B": the temporary folder's own name may hold a B.
  host.FailOperation("MakeFolder", "/B", 1, 1);  // lets one B pass, fails the next
  EXPECT_TRUE(host.MakeFolder(root.str() + "/A"));
  EXPECT_TRUE(host.MakeFolder(root.str() + "/B1"));
  EXPECT_FALSE(host.MakeFolder(root.str() + "/B2"));
  // The single failure is spent on B2, so a third matching path passes again.
  EXPECT_TRUE(host.MakeFolder(root.str() + "/B3"));
  // Calls are numbered from zero, so A, B1, B2 and B3 took 0 to 3 and the next call, number 4,
  // fails.
  host.FailCallNumber(4);
  EXPECT_FALSE(host.IsFolder(root.str() + "/A"));
  EXPECT_TRUE(host.IsFolder(root.str() + "/A"));
  // Six calls: four MakeFolder and two IsFolder, with the failed ones recorded too.
  ASSERT_EQ(host.calls().size(), 6u);
  EXPECT_EQ(host.calls()[2].operation, "MakeFolder");
  EXPECT_EQ(host.calls()[2].path, root.str() + "/B2");
  EXPECT_EQ(host.CountCalls("IsFolder"), 2u);
}

TEST(TestHostTest, WritesCanBePartialOrFailAndCopiesCanBreak) {
  TempFolder root;
  platform::LinuxHost real(root.str(), 0);
  platform::TestHost host(real);
  host.maxBytesPerWrite = 2;
  auto file = host.CreateFile(root.str() + "/f", false);
  std::size_t written = 0;
  ASSERT_TRUE(file->Write("abcd", 4, written));
  // A capped write still returns true and reports only the 2 bytes taken, so callers must loop on
  // `written`.
  EXPECT_EQ(written, 2u);
  host.FailOperation("Write");
  // With no path given, the next Write fails and nothing more reaches the file.
  EXPECT_FALSE(file->Write("cd", 2, written));
  file->Close();
  EXPECT_EQ(ReadFile(root / "f"), "ab");

  WriteFile(root / "S" / "big", std::string(1000, 'x'));
  host.copyBreaksHalfway = true;
  EXPECT_FALSE(host.CopyTree(root.str() + "/S", root.str() + "/D", root.str()));
  // Half of the 1000-byte file is copied before CopyTree gives up and returns false.
  EXPECT_EQ(ReadFile(root / "D" / "big").size(), 500u);

  host.ShowMessage("caption", "text", platform::MessageIcon::kError, platform::MessageNote::kNone);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "text");
}

}  // namespace
