// A user who can write the store (an install location of her own, or a
// store shared with a team) plants leftovers, links and marks there, or
// swaps a folder while a run of root's works in it. Root's run must read,
// write and remove nothing outside the package folder and the store, and
// must follow only links that no one but root can have made.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/ToolSequence.h"
#include "job/MonitorFileJob.h"
#include "platform/Host.h"
#include "platform/LinuxHost.h"
#include "tests/hostile/Footprint.h"
#include "tests/job/PackageFixture.h"

namespace {

namespace fs = std::filesystem;
using job_testing::PackageFixture;

constexpr uid_t kHer = 65534;

// Makes `path` (not following a link) hers.
void Hers(const fs::path& path) { ASSERT_EQ(::lchown(path.c_str(), kHer, kHer), 0) << path; }

// The Linux host, with her move made once, right before the chosen call.
class RacingHost : public platform::LinuxHost {
 public:
  RacingHost(const std::string& records, std::string at, std::function<void()> race)
      : LinuxHost(records, 0), at_(std::move(at)), race_(std::move(race)) {}

  bool EmptyFolder(const std::string& path) override {
    RaceAt("EmptyFolder");
    return LinuxHost::EmptyFolder(path);
  }
  bool MoveContents(const std::string& from, const std::string& into) override {
    RaceAt("MoveContents");
    return LinuxHost::MoveContents(from, into);
  }
  bool CopyTree(const std::string& source, const std::string& destination,
                const std::string& attributesFrom) override {
    RaceAt("CopyTree");
    return LinuxHost::CopyTree(source, destination, attributesFrom);
  }

 private:
  void RaceAt(const std::string& call) {
    if (call != at_ || raced_) return;
    raced_ = true;
    race_();
  }

  std::string at_;
  std::function<void()> race_;
  bool raced_ = false;
};

struct World {
  PackageFixture& fixture;
  fs::path outside;  // root's own folder, outside the package and the store
  fs::path store() const { return fixture.StoreFolder(); }
};

struct StoreCase {
  const char* name;
  std::function<void(World&)> plant;  // before the run
  const char* raceAt;                 // "" for none
  std::function<void(World&)> race;
  int result;  // of the run
};

void PrintTo(const StoreCase& c, std::ostream* out) { *out << c.name; }

// Her own folder in the store, holding a file.
void HerFolder(const fs::path& folder, const std::string& file) {
  testing_support::WriteFile(folder / file, "hers");
  Hers(folder / file);
  Hers(folder);
}

// Root's folder outside, holding the names of a model's files.
void RootFolder(const fs::path& folder) {
  testing_support::WriteFile(folder / "montype.xml", "root's");
  testing_support::WriteFile(folder / "config", "root's");
  fs::permissions(folder, fs::perms::owner_all);
}

class SharedStore : public ::testing::TestWithParam<StoreCase> {};

TEST_P(SharedStore, RootsRunActsOnlyInThePackageAndTheStore) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as root beside another user";
  const StoreCase& c = GetParam();
  PackageFixture fixture;
  fixture.RegisterProduct(1, "8.2.1");
  fixture.WriteDescription(R"(<profile name="P" src="P.lmf"/><model name="M" version="2" profile="P"/>)");
  fixture.WriteMonitorFile("P.lmf", std::vector<job_testing::ModelFiles>{
                                        {"M", {{"montype.xml", job_testing::MonitorType(2)}, {"CAP.xml", "new"}}}});
  const fs::path root = fixture.packageFolder().parent_path();
  World world{fixture, root / "outside"};
  RootFolder(world.outside / "model");
  // Her install location, and the store in it.
  fs::create_directories(world.store());
  for (const fs::path& folder : {fixture.installFolder(), fixture.installFolder() / "Profile", world.store()}) {
    Hers(folder);
  }
  c.plant(world);
  const job_testing::Tree before = hostile_testing::Picture(root, {fixture.packageFolder(), fixture.installFolder()});

  RacingHost host(fixture.recordsFolder().string(), c.raceAt, [&] { c.race(world); });
  std::string program = "LumoraMonitorFileSetting";
  std::string quiet = "/q";
  char* argv[] = {program.data(), quiet.data(), nullptr};
  EXPECT_EQ(app::RunToolSequence<MonitorFileJob>(host, 2, argv), c.result);

  EXPECT_EQ(hostile_testing::Picture(root, {fixture.packageFolder(), fixture.installFolder()}), before);
  // Nothing of the run's own is left: no lock file, no staging folder.
  EXPECT_FALSE(fs::exists(fs::symlink_status(fixture.installFolder() / platform::kLockFileName)));
  EXPECT_EQ(job_testing::FolderNames(fixture.packageFolder()),
            (std::vector<std::string>{"LumoraMonitorFileInfo.xml", "P.lmf"}));
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, SharedStore,
    ::testing::Values(
        // Her "moving" mark and copy, and the model's name a link to root's
        // folder: her file must not be moved there.
        StoreCase{"HerMarkAndCopyWithTheModelALinkOut",
                  [](World& w) {
                    testing_support::WriteFile(w.store() / ".Q.lmfs-moving", "");
                    Hers(w.store() / ".Q.lmfs-moving");
                    HerFolder(w.store() / ".Q.lmfs-new", "ld.so.preload");
                    fs::create_directory_symlink(w.outside / "model", w.store() / "Q");
                    Hers(w.store() / "Q");
                  },
                  "", nullptr, 0},
        // The same with a mark of root's own (a run of root's cut short).
        StoreCase{"RootsMarkWithTheModelALinkOut",
                  [](World& w) {
                    testing_support::WriteFile(w.store() / ".Q.lmfs-moving", "");
                    HerFolder(w.store() / ".Q.lmfs-new", "ld.so.preload");
                    fs::create_directory_symlink(w.outside / "model", w.store() / "Q");
                    Hers(w.store() / "Q");
                  },
                  "", nullptr, 0},
        // A replacement by content of root's, ready to empty the model's
        // folder, which she swaps for a link to root's folder right then.
        StoreCase{"TheModelSwappedForALinkBeforeItIsEmptied",
                  [](World& w) {
                    testing_support::WriteFile(w.store() / ".Q.lmfs-ready", "");
                    testing_support::WriteFile(w.store() / ".Q.lmfs-new" / "montype.xml", "new");
                    testing_support::WriteFile(w.store() / "Q" / "montype.xml", "old");
                    testing_support::WriteFile(w.store() / "Q" / "config", "old");
                  },
                  "EmptyFolder",
                  [](World& w) {
                    fs::rename(w.store() / "Q", w.store() / "Q-away");
                    fs::create_directory_symlink(w.outside / "model", w.store() / "Q");
                  },
                  0},
        // The same swap right before the new contents move in.
        StoreCase{"TheModelSwappedForALinkBeforeTheContentsMoveIn",
                  [](World& w) {
                    testing_support::WriteFile(w.store() / ".Q.lmfs-moving", "");
                    testing_support::WriteFile(w.store() / ".Q.lmfs-new" / "montype.xml", "new");
                    fs::create_directory(w.store() / "Q");
                  },
                  "MoveContents",
                  [](World& w) {
                    fs::remove(w.store() / "Q");
                    fs::create_directory_symlink(w.outside / "model", w.store() / "Q");
                  },
                  0},
        // The store folder itself a link of hers to root's folder: the model
        // the package installs must not land there.
        StoreCase{"TheStoreFolderALinkOut",
                  [](World& w) {
                    fs::remove_all(w.store());
                    fs::create_directory_symlink(w.outside, w.store());
                    Hers(w.store());
                  },
                  "", nullptr, -1},
        // The same swap while the run copies the model in.
        StoreCase{"TheStoreFolderSwappedForALinkDuringTheCopy", [](World&) {}, "CopyTree",
                  [](World& w) {
                    fs::rename(w.store(), w.store().string() + "-away");
                    fs::create_directory_symlink(w.outside, w.store());
                  },
                  -1},
        // A link of root's own, but in a folder she may change: she could
        // have moved it there.
        StoreCase{"RootsLinkInHerFolder",
                  [](World& w) {
                    fs::remove_all(w.store());
                    fs::create_directory_symlink(w.outside, w.store());
                  },
                  "", nullptr, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// An install location in a folder of hers (her home, say): she puts a link
// to root's folder in its place, and root's run must not write there.
TEST(SharedStoreLinks, AnInstallLocationSheSwappedForALinkLeadsNowhere) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as root beside another user";
  PackageFixture fixture;
  const fs::path root = fixture.packageFolder().parent_path();
  const fs::path home = root / "home";
  fs::create_directories(home / "lumora-real");
  Hers(home);
  fs::create_directory_symlink(root / "outside", home / "lumora");
  Hers(home / "lumora");
  fs::create_directories(root / "outside");
  fixture.WriteRecord(1, "InstalledProductName=Lumora\nInstallLocation=" + (home / "lumora").string() +
                             "/\nVersionString=8.2.1\n");
  fixture.WriteDescription(R"(<profile name="P" src="P.lmf"/><model name="M" version="2" profile="P"/>)");
  fixture.WriteMonitorFile("P.lmf", std::vector<job_testing::ModelFiles>{
                                        {"M", {{"montype.xml", job_testing::MonitorType(2)}}}});
  const job_testing::Tree before = hostile_testing::Picture(root, {fixture.packageFolder(), home});
  platform::LinuxHost host(fixture.recordsFolder().string(), 0);
  std::string program = "LumoraMonitorFileSetting";
  std::string quiet = "/q";
  char* argv[] = {program.data(), quiet.data(), nullptr};
  EXPECT_EQ(app::RunToolSequence<MonitorFileJob>(host, 2, argv), -1);
  EXPECT_EQ(hostile_testing::Picture(root, {fixture.packageFolder(), home}), before);
  EXPECT_TRUE(fs::is_empty(root / "outside"));
}

// An installed montype.xml that is a second name of a root-only file (where
// the system lets her make one) is not read: the model counts as unreadable,
// is selected, and its folder replaced; the file itself is untouched.
TEST(SharedStoreLinks, AnInstalledFileWithASecondNameIsNotRead) {
  PackageFixture fixture;
  fixture.RegisterProduct(1, "8.2.1");
  fixture.WriteDescription(R"(<profile name="P" src="P.lmf"/><model name="M" version="2" profile="P"/>)");
  fixture.WriteMonitorFile("P.lmf", std::vector<job_testing::ModelFiles>{
                                        {"M", {{"montype.xml", job_testing::MonitorType(2)}}}});
  const fs::path secret = fixture.packageFolder().parent_path() / "secret.xml";
  testing_support::WriteFile(secret, job_testing::MonitorType(7));
  fs::create_directories(fixture.StoredModel("M"));
  fs::create_hard_link(secret, fixture.StoredModel("M") / "montype.xml");
  platform::LinuxHost host(fixture.recordsFolder().string(), 0);
  std::string program = "LumoraMonitorFileSetting";
  std::string quiet = "/q";
  char* argv[] = {program.data(), quiet.data(), nullptr};
  EXPECT_EQ(app::RunToolSequence<MonitorFileJob>(host, 2, argv), 0);
  EXPECT_EQ(testing_support::ReadFile(fixture.StoredModel("M") / "montype.xml"), job_testing::MonitorType(2));
  EXPECT_EQ(testing_support::ReadFile(secret), job_testing::MonitorType(7));
}

// A link that only root can have made (root's, in a folder only root may
// change) is the product's own arrangement, and is followed.
TEST(SharedStoreLinks, ALinkOfRootsInRootsFolderIsFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to own the link as root";
  PackageFixture fixture;
  fixture.RegisterProduct(1, "8.2.1");
  fixture.WriteDescription(R"(<profile name="P" src="P.lmf"/><model name="M" version="2" profile="P"/>)");
  fixture.WriteMonitorFile("P.lmf", std::vector<job_testing::ModelFiles>{
                                        {"M", {{"montype.xml", job_testing::MonitorType(2)}}}});
  const fs::path elsewhere = fixture.packageFolder().parent_path() / "profiles";
  fs::create_directories(elsewhere / "HALVOR ONA");
  fs::create_directory_symlink(elsewhere, fixture.installFolder() / "Profile");
  fs::permissions(fixture.installFolder(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
  platform::LinuxHost host(fixture.recordsFolder().string(), 0);
  std::string program = "LumoraMonitorFileSetting";
  std::string quiet = "/q";
  char* argv[] = {program.data(), quiet.data(), nullptr};
  EXPECT_EQ(app::RunToolSequence<MonitorFileJob>(host, 2, argv), 0);
  EXPECT_EQ(testing_support::ReadFile(elsewhere / "HALVOR ONA" / "M" / "montype.xml"), job_testing::MonitorType(2));
}

}  // namespace
