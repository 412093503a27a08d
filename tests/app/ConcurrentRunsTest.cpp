// Runs that meet: the built tool started twice at once on one store, from
// two package folders or from one, must end as if each had run alone; and a
// run that finds a lock held waits without touching what the lock guards.
// LMFS_STRESS_ROUNDS sets how often the meeting is repeated (`make stress`).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/Host.h"
#include "tests/app/CheckAgreement.h"
#include "tests/app/ToolWorkspace.h"
#include "tools/MonitorFileFormat.h"

namespace app_testing {
namespace {

namespace fs = std::filesystem;
using testing_support::ZipEntry;

const std::vector<std::string> kModels = {"A", "B", "C"};

int Rounds() {
  const char* rounds = std::getenv("LMFS_STRESS_ROUNDS");
  return rounds != nullptr && std::atoi(rounds) > 0 ? std::atoi(rounds) : 3;
}

// The files of one model as package `origin` brings it (version 2), or as
// the store holds it before a run (version 1, origin "old").
std::map<std::string, std::string> ModelFiles(const std::string& model, const std::string& origin) {
  const std::string version = origin == "old" ? "1" : "2";
  return {{"montype.xml", "<M><ProfileVersion>" + version + "</ProfileVersion></M>"},
          {"CALDEF.xml", std::string(3000, 'c') + model + origin},
          {"origin.txt", origin}};
}

std::map<std::string, std::string> ReadFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : FilesBelow(folder)) files[name] = testing_support::ReadFile(folder / name);
  return files;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ConcurrentRuns : public ::testing::Test {
 protected:
  ConcurrentRuns() {
    workspace.InstallMain();
    WritePackage(workspace.package(), "one");
    WritePackage(workspace.root() / "package2", "two");
  }
  void WritePackage(const fs::path& folder, const std::string& origin) {
    std::string description = R"(<r><profile name="P" src="P.lmf"/>)";
    std::vector<ZipEntry> entries;
    for (const std::string& model : kModels) {
      description += R"(<model name=")" + model + R"(" version="2" profile="P"/>)";
      for (const auto& [name, content] : ModelFiles(model, origin)) entries.push_back({model + "/" + name, content});
    }
    testing_support::WriteFile(folder / "LumoraMonitorFileInfo.xml", description + "</r>");
    testing_support::WriteFile(folder / "P.lmf", *WrapInMonitorFile(testing_support::BuildZip(entries)));
  }
  void ResetStore() {
    fs::remove_all(workspace.mainStore());
    for (const std::string& model : kModels) {
      for (const auto& [name, content] : ModelFiles(model, "old")) {
        testing_support::WriteFile(workspace.mainStore() / model / name, content);
      }
    }
  }
  std::future<ToolRun> Start(const fs::path& folder) const {
    return std::async(std::launch::async, [this, folder] {
      return RunProgram(ToolPath(), {"/q"}, folder, BaseEnvironment(workspace.records()));
    });
  }
  // Every model complete, as one of the two packages brings it, and
  // nothing else in the store.
  void ExpectEveryModelComplete(int round) const {
    EXPECT_EQ(Names(workspace.mainStore()), kModels) << "round " << round;
    for (const std::string& model : kModels) {
      const auto files = ReadFiles(workspace.mainStore() / model);
      EXPECT_TRUE(files == ModelFiles(model, "one") || files == ModelFiles(model, "two"))
          << "round " << round << ": " << model << " holds " << files.size() << " files";
    }
  }

  ToolWorkspace workspace;
};

TEST_F(ConcurrentRuns, TwoPackagesOnOneStoreEachSucceedAndLeaveEveryModelComplete) {
  for (int round = 0; round < Rounds(); ++round) {
    ResetStore();
    std::future<ToolRun> first = Start(workspace.package());
    std::future<ToolRun> second = Start(workspace.root() / "package2");
    EXPECT_EQ(first.get().status, 0) << "round " << round;
    EXPECT_EQ(second.get().status, 0) << "round " << round;
    ExpectEveryModelComplete(round);
    EXPECT_EQ(Names(workspace.package()), (std::vector<std::string>{"LumoraMonitorFileInfo.xml", "P.lmf"}));
    EXPECT_FALSE(fs::exists(workspace.root() / "lumora" / platform::kLockFileName));
  }
}

TEST_F(ConcurrentRuns, TwoRunsInOnePackageFolderEachSucceedAndLeaveNoStagingFolder) {
  for (int round = 0; round < Rounds(); ++round) {
    ResetStore();
    std::future<ToolRun> first = Start(workspace.package());
    std::future<ToolRun> second = Start(workspace.package());
    EXPECT_EQ(first.get().status, 0) << "round " << round;
    EXPECT_EQ(second.get().status, 0) << "round " << round;
    ExpectEveryModelComplete(round);
    EXPECT_EQ(Names(workspace.package()), (std::vector<std::string>{"LumoraMonitorFileInfo.xml", "P.lmf"}));
    EXPECT_FALSE(fs::exists(workspace.root() / "lumora" / platform::kLockFileName));
  }
}

// Holds an exclusive lock on a folder, as another run would, and lets go
// of it as a run does: its file removed first.
class HeldLock {
 public:
  explicit HeldLock(const fs::path& folder)
      : file_(folder / platform::kLockFileName), fd_(::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
  }
  ~HeldLock() { Release(); }
  void Release() {
    if (fd_ < 0) return;
    ::unlink(file_.c_str());
    ::close(fd_);
    fd_ = -1;
  }

 private:
  fs::path file_;
  int fd_;
};

constexpr auto kWhileHeld = std::chrono::milliseconds(400);

TEST_F(ConcurrentRuns, ARunWaitsForTheLockOnItsPackageFolderBeforeTouchingIt) {
  ResetStore();
  HeldLock lock(workspace.package());
  std::future<ToolRun> run = Start(workspace.package());
  EXPECT_EQ(run.wait_for(kWhileHeld), std::future_status::timeout);
  EXPECT_FALSE(fs::exists(workspace.package() / "P")) << "a staging folder was made under the lock";
  EXPECT_EQ(ReadFiles(workspace.mainStore() / "A"), ModelFiles("A", "old"));
  lock.Release();
  EXPECT_EQ(run.get().status, 0);
  EXPECT_EQ(ReadFiles(workspace.mainStore() / "A"), ModelFiles("A", "one"));
}

TEST_F(ConcurrentRuns, ARunWaitsForTheLockOnItsStoreBeforeTouchingIt) {
  ResetStore();
  HeldLock lock(workspace.root() / "lumora");
  std::future<ToolRun> run = Start(workspace.package());
  EXPECT_EQ(run.wait_for(kWhileHeld), std::future_status::timeout);
  // Staged, and waiting at the store.
  EXPECT_TRUE(fs::exists(workspace.package() / "P" / "A" / "origin.txt"));
  EXPECT_EQ(Names(workspace.mainStore()), kModels);
  EXPECT_EQ(ReadFiles(workspace.mainStore() / "A"), ModelFiles("A", "old"));
  lock.Release();
  EXPECT_EQ(run.get().status, 0);
  ExpectEveryModelComplete(0);
  EXPECT_FALSE(fs::exists(workspace.package() / "P"));
}

// A check started while a run works in the package folder waits for that
// run, as a second run would, and never takes the run's own staging folder
// for one left behind.
TEST_F(ConcurrentRuns, ACheckDuringARunWaitsForItInsteadOfJudgingItsStagingFolder) {
  ResetStore();
  HeldLock lock(workspace.package());
  fs::create_directory(workspace.package() / "P");  // the run's staging folder
  std::future<ToolRun> check = std::async(std::launch::async, [this] {
    return RunProgram(CheckPath(), {}, workspace.package(), BaseEnvironment(workspace.records()));
  });
  EXPECT_EQ(check.wait_for(kWhileHeld), std::future_status::timeout);
  fs::remove(workspace.package() / "P");  // the run ends
  lock.Release();
  const ToolRun report = check.get();
  EXPECT_EQ(report.status, 0) << report.standardOutput;
}

}  // namespace
}  // namespace app_testing
