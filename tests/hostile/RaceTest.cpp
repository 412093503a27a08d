// A user who can write the package folder races the tool: while it works,
// a folder it fills, or the staging folder it copies a model from, is
// swapped for a link to a folder outside. The tool must create nothing
// there and take nothing from there into the store: it either fails the
// run, or keeps to the folder it had already opened and installs what it
// staged there.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/ToolSequence.h"
#include "job/MonitorFileJob.h"
#include "platform/LinuxHost.h"
#include "tests/hostile/Footprint.h"
#include "tests/job/PackageFixture.h"

namespace {

namespace fs = std::filesystem;
using job_testing::ModelFiles;
using job_testing::PackageFixture;

enum class RaceAt { kWritePause, kCopyIntoTheStore };

// The Linux host, with the race run once at the chosen moment.
class RacingHost : public platform::LinuxHost {
 public:
  RacingHost(const std::string& records, RaceAt at, std::function<void()> race)
      : LinuxHost(records, 0), at_(at), race_(std::move(race)) {}

  void WritePause() override {
    if (at_ == RaceAt::kWritePause) RaceOnce();
  }
  bool CopyTree(const std::string& source, const std::string& destination,
                const std::string& attributesFrom) override {
    if (at_ == RaceAt::kCopyIntoTheStore) RaceOnce();
    return LinuxHost::CopyTree(source, destination, attributesFrom);
  }

 private:
  void RaceOnce() {
    if (raced_) return;
    raced_ = true;
    race_();
  }

  RaceAt at_;
  std::function<void()> race_;
  bool raced_ = false;
};

struct RaceCase {
  const char* name;
  RaceAt at;
  const char* swapped;  // below the package folder
  bool installsWhatWasStaged;  // else the run fails and installs nothing
};

void PrintTo(const RaceCase& c, std::ostream* out) { *out << c.name; }

class Race : public ::testing::TestWithParam<RaceCase> {};

TEST_P(Race, ALinkSwappedInMidRunLeadsNowhere) {
  const RaceCase& c = GetParam();
  PackageFixture fixture;
  fixture.RegisterProduct(1, "8.2.1");
  fixture.WriteDescription(R"(<profile name="P" src="P.lmf"/><model name="M" version="2" profile="P"/>)");
  fixture.WriteMonitorFile(
      "P.lmf", std::vector<testing_support::ZipEntry>{{"M/", "", 0},
                                                      {"M/montype.xml", job_testing::MonitorType(2)},
                                                      {"M/big.bin", std::string(4096, 'b')},
                                                      {"M/sub/evil.txt", "evil"}});
  const fs::path root = fixture.packageFolder().parent_path();
  // Where the link leads: a folder outside that also holds a planted model.
  testing_support::WriteFile(root / "outside" / "M" / "montype.xml", "planted");
  fs::create_directories(fixture.StoreFolder());
  const job_testing::Tree outsideBefore =
      hostile_testing::Picture(root, {fixture.packageFolder(), fixture.StoreFolder()});

  RacingHost host(fixture.recordsFolder().string(), c.at, [&] {
    const fs::path swapped = fixture.packageFolder() / c.swapped;
    fs::rename(swapped, fixture.packageFolder() / "moved-away");
    const fs::path target = c.at == RaceAt::kWritePause ? root / "outside" / "M" : root / "outside";
    fs::create_directory_symlink(target, swapped);
  });
  std::string program = "LumoraMonitorFileSetting";
  std::string quiet = "/q";
  char* argv[] = {program.data(), quiet.data(), nullptr};
  EXPECT_EQ(app::RunToolSequence<MonitorFileJob>(host, 2, argv), c.installsWhatWasStaged ? 0 : -1);

  EXPECT_EQ(hostile_testing::Picture(root, {fixture.packageFolder(), fixture.StoreFolder()}), outsideBefore);
  if (c.installsWhatWasStaged) {
    EXPECT_EQ(testing_support::ReadFile(fixture.StoredModel("M") / "sub" / "evil.txt"), "evil");
    EXPECT_EQ(testing_support::ReadFile(fixture.StoredModel("M") / "montype.xml"), job_testing::MonitorType(2));
  } else {
    EXPECT_FALSE(fs::exists(fixture.StoredModel("M")));
  }
  EXPECT_FALSE(fs::exists(root / "outside" / "M" / "sub"));
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, Race,
    ::testing::Values(RaceCase{"ModelFolderDuringTheExtraction", RaceAt::kWritePause, "P/M", false},
                      RaceCase{"StagingFolderDuringTheExtraction", RaceAt::kWritePause, "P", false},
                      // The staging folder was opened to find the model in it.
                      RaceCase{"StagingFolderBeforeTheCopyIntoTheStore", RaceAt::kCopyIntoTheStore, "P", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Between the extraction and the installation the user changes a staged
// file: the copy into the store takes each file as it is when opened, and
// what it finds there is no plain profile file of its bound.
struct ChangedFileCase {
  const char* name;
  std::function<void(const fs::path& staged, const fs::path& outside)> change;
};

void PrintTo(const ChangedFileCase& c, std::ostream* out) { *out << c.name; }

class ChangedBeforeTheCopy : public ::testing::TestWithParam<ChangedFileCase> {};

TEST_P(ChangedBeforeTheCopy, FailsTheRunWithoutWaitingOrTakingItIn) {
  PackageFixture fixture;
  fixture.RegisterProduct(1, "8.2.1");
  fixture.WriteDescription(R"(<profile name="P" src="P.lmf"/><model name="M" version="2" profile="P"/>)");
  fixture.WriteMonitorFile("P.lmf", std::vector<testing_support::ZipEntry>{
                                        {"M/", "", 0},
                                        {"M/montype.xml", job_testing::MonitorType(2)},
                                        {"M/CAP.xml", "capabilities"}});
  const fs::path root = fixture.packageFolder().parent_path();
  testing_support::WriteFile(root / "outside" / "secret.bin", "root only");
  fs::create_directories(fixture.StoreFolder());
  const job_testing::Tree outsideBefore =
      hostile_testing::Picture(root, {fixture.packageFolder(), fixture.StoreFolder()});

  RacingHost host(fixture.recordsFolder().string(), RaceAt::kCopyIntoTheStore,
                  [&] { GetParam().change(fixture.packageFolder() / "P" / "M" / "CAP.xml", root / "outside"); });
  std::string program = "LumoraMonitorFileSetting";
  std::string quiet = "/q";
  char* argv[] = {program.data(), quiet.data(), nullptr};
  EXPECT_EQ(app::RunToolSequence<MonitorFileJob>(host, 2, argv), -1);

  EXPECT_EQ(hostile_testing::Picture(root, {fixture.packageFolder(), fixture.StoreFolder()}), outsideBefore);
  EXPECT_TRUE(job_testing::FolderNames(fixture.StoreFolder()).empty()) << "something reached the store";
}

INSTANTIATE_TEST_SUITE_P(
    Files, ChangedBeforeTheCopy,
    ::testing::Values(
        ChangedFileCase{"NamedPipe",
                        [](const fs::path& staged, const fs::path&) {
                          fs::remove(staged);
                          ASSERT_EQ(::mkfifo(staged.c_str(), 0644), 0);
                        }},
        ChangedFileCase{"SecondNameOfAFileOutside",
                        [](const fs::path& staged, const fs::path& outside) {
                          fs::remove(staged);
                          fs::create_hard_link(outside / "secret.bin", staged);
                        }},
        ChangedFileCase{"SparseGiantBeyondTheBound",
                        [](const fs::path& staged, const fs::path&) {
                          fs::resize_file(staged, std::uintmax_t{64} << 20);
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
