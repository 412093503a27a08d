// Cleanup: the job's staging folders go, in order, and nothing else.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/job/PackageFixture.h"

namespace {

namespace fs = std::filesystem;
using job_testing::FolderNames;
using job_testing::PackageFixture;
using Names = std::vector<std::string>;

class JobRemoveStaging : public ::testing::Test {
 protected:
  // Each of A, B and Earlier holds a nested model file and an archive copy; only A and B are
  // listed as staged, so Earlier is what must survive.
  JobRemoveStaging() {
    for (const char* name : {"A", "B", "Earlier"}) {
      testing_support::WriteFile(fixture.packageFolder() / name / "M" / "deep" / "CAP.xml", "cap");
      testing_support::WriteFile(fixture.packageFolder() / name / "x.lmf.zip", "zip");
    }
    job.m_stagedProfiles = {"A", "B"};
  }

  PackageFixture fixture;
  MonitorFileJob job = fixture.MakeJob();
};

TEST_F(JobRemoveStaging, RemovesTheListedFoldersWithEverythingInThem) {
  EXPECT_EQ(job.RemoveStaging(), 1);
  EXPECT_EQ(FolderNames(fixture.packageFolder()), Names{"Earlier"});
  // Removal leaves the staged list as it was.
  EXPECT_EQ(job.m_stagedProfiles, (Names{"A", "B"}));
  const std::string cwd = fixture.packageFolder().string();
  Names removed;
  for (const auto& call : fixture.host.calls()) {
    if (call.operation == "RemoveTree") removed.push_back(call.path);
  }
  // Folders go in list order, each named as the current directory, a backslash and the profile
  // name.
  EXPECT_EQ(removed, (Names{cwd + "\\A", cwd + "\\B"}));
}

TEST_F(JobRemoveStaging, AnEmptyListTouchesNothing) {
  job.m_stagedProfiles.clear();
  EXPECT_EQ(job.RemoveStaging(), 1);
  EXPECT_EQ(FolderNames(fixture.packageFolder()), (Names{"A", "B", "Earlier"}));
}

// The first removal fails because A is gone, and B after it stays: the step stops at the first
// failure.
TEST_F(JobRemoveStaging, AFolderAlreadyGoneFailsAndLaterOnesStay) {
  fs::remove_all(fixture.packageFolder() / "A");
  EXPECT_EQ(job.RemoveStaging(), 0);
  EXPECT_EQ(FolderNames(fixture.packageFolder()), (Names{"B", "Earlier"}));
}

// A nested staging folder goes with the one it lies in; one that lies in
// a folder the job did not stage is removed on its own.
TEST_F(JobRemoveStaging, ANestedFolderGoesWithItsParent) {
  fs::create_directories(fixture.packageFolder() / "A" / "In");
  fs::create_directories(fixture.packageFolder() / "Earlier" / "Own");
  // A\In is gone once A is, yet this counts as success, unlike the missing A above; Earlier/Own
  // goes while Earlier, which is not listed, stays.
  job.m_stagedProfiles = {"A", "A\\In", "B", "Earlier/Own"};
  EXPECT_EQ(job.RemoveStaging(), 1);
  EXPECT_EQ(FolderNames(fixture.packageFolder()), Names{"Earlier"});
  EXPECT_FALSE(fs::exists(fixture.packageFolder() / "Earlier" / "Own"));
}

TEST_F(JobRemoveStaging, AFailedRemovalEndsTheStep) {
  // Only the removal whose path matches "\B" fails, so A goes first and B and Earlier remain.
  fixture.host.FailOperation("RemoveTree", "\\B");
  job.m_stagedProfiles = {"A", "B", "Earlier"};
  EXPECT_EQ(job.RemoveStaging(), 0);
  EXPECT_EQ(FolderNames(fixture.packageFolder()), (Names{"B", "Earlier"}));
}

TEST_F(JobRemoveStaging, ACurrentDirectoryThatCannotBeReadFails) {
  // Without a current directory no path can be formed, so nothing is removed.
  fixture.host.FailOperation("CurrentDirectory");
  EXPECT_EQ(job.RemoveStaging(), 0);
  EXPECT_EQ(FolderNames(fixture.packageFolder()), (Names{"A", "B", "Earlier"}));
}

}  // namespace
