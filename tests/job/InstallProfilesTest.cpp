// Installation: which models are installed, what the store holds afterwards,
// and the names, sources and locations that are refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/job/PackageFixture.h"

namespace {

namespace fs = std::filesystem;
using job_testing::FolderNames;
using job_testing::PackageFixture;
using job_testing::ReadTree;
using job_testing::Tree;
using Names = std::vector<std::string>;

// The tree ReadTree gives for the model the constructor stages: folders map to no content, so
// "sub" appears as its own entry beside "sub/data.bin".
const Tree kNewA = {{"CAP.xml", "new A"}, {"sub", std::nullopt}, {"sub/data.bin", "payload"}};

// Each test starts with profile P staged and holding model A, and with a job whose staged list is
// {"P"}.
class JobInstallProfiles : public ::testing::Test {
 protected:
  // The body runs after both members are built, so the job made by MakeJob already exists here and
  // only its staged list is set.
  JobInstallProfiles() {
    fixture.WriteStagedModel("P", {"A", {{"CAP.xml", "new A"}, {"sub/data.bin", "payload"}}});
    job.m_stagedProfiles = {"P"};
  }
  // A job of the main product, installed as 8.2.1 in the fixture's folder.
  MonitorFileJob MakeJob() {
    // The record gives MakeJob the product's install location and its version, 8.2.1, which the
    // supportversion bounds in the tests are compared against.
    fixture.RegisterProduct(1, "8.2.1");
    MonitorFileJob made = fixture.MakeJob();
    EXPECT_EQ(made.m_installLocation, fixture.InstallLocation());
    return made;
  }
  // The calls that change the store.
  std::size_t StoreWrites() const {
    std::size_t count = 0;
    // Only these host operations count as writes; reads such as ListFolder and CurrentDirectory do
    // not.
    for (const char* op : {"MakeFolders", "RemoveTree", "CopyTree", "Rename", "Exchange"}) {
      count += fixture.host.CountCalls(op);
    }
    // Tests clear the host's calls before each run, so this count covers that run alone.
    return count;
  }

  PackageFixture fixture;
  // This initializer calls MakeJob on the fixture, so it relies on the fixture being declared
  // above it; members are built in declaration order.
  MonitorFileJob job = MakeJob();
};

// One CopyTree call is expected, from the staged folder to a transient ".A.lmfs-new" folder in the
// store, yet only "A" remains there afterwards.
TEST_F(JobInstallProfiles, CopiesTheStagedModelWithEverythingBelowIt) {
  fixture.WriteDescription(R"(<model name="A" version="1" profile="P"/>)");
  job.m_selectedModels = {"A"};
  EXPECT_EQ(job.InstallProfiles(), 1);
  EXPECT_EQ(ReadTree(fixture.StoredModel("A")), kNewA);
  EXPECT_EQ(FolderNames(fixture.StoreFolder()), Names{"A"});
  const std::string cwd = fixture.packageFolder().string();
  ASSERT_EQ(fixture.host.CountCalls("CopyTree"), 1u);
  for (const auto& call : fixture.host.calls()) {
    if (call.operation != "CopyTree") continue;
    // Recorded paths join the current directory and profile with backslashes whatever the host's
    // own separator.
    EXPECT_EQ(call.path, cwd + "\\P\\A");
    EXPECT_EQ(call.second, fixture.InstallLocation() + "Profile\\HALVOR ONA\\.A.lmfs-new");
  }
}

// The installed A held old.xml, which the result lacks: the model folder is replaced rather than
// merged, and B beside it stays.
TEST_F(JobInstallProfiles, ReplacesAnInstalledModelWholly) {
  fixture.WriteDescription(R"(<model name="A" version="2" profile="P"/>)");
  fixture.InstallModel("A", 1, {{"old.xml", "old"}, {"CAP.xml", "old A"}});
  fixture.InstallModel("B", 1);
  job.m_selectedModels = {"A"};
  EXPECT_EQ(job.InstallProfiles(), 1);
  EXPECT_EQ(ReadTree(fixture.StoredModel("A")), kNewA);
  EXPECT_EQ(FolderNames(fixture.StoreFolder()), (Names{"A", "B"}));
}

// B's min of 99 would make it incompatible, yet since it is not selected it is neither listed nor
// copied.
TEST_F(JobInstallProfiles, ModelsNotSelectedAreNeitherTestedNorListedNorInstalled) {
  fixture.WriteStagedModel("P", {"B", {{"CAP.xml", "new B"}}});
  fixture.WriteDescription(R"(<model name="B" profile="P"><supportversion software="Lumora" min="99"/></model>
      <model name="A" profile="P"/>)");
  job.m_selectedModels = {"A"};
  EXPECT_EQ(job.InstallProfiles(), 1);
  EXPECT_TRUE(job.m_incompatibleMonitors.empty());
  EXPECT_EQ(FolderNames(fixture.StoreFolder()), Names{"A"});
}

// X is selected once but has two elements, and it is listed twice, once per element; A has two
// elements, so two copies are made, Q's last.
TEST_F(JobInstallProfiles, DuplicateModelElementsAreEachChecked) {
  fixture.WriteStagedModel("Q", {"A", {{"CAP.xml", "A from Q"}}});
  job.m_stagedProfiles.push_back("Q");
  fixture.WriteDescription(R"(<model name="A" profile="P"/><model name="A" profile="Q"/>
      <model name="X" profile="P"><supportversion software="Lumora" max="1"/></model>
      <model name="X" profile="P"><supportversion software="Lumora" max="1"/></model>)");
  job.m_selectedModels = {"A", "X", "A"};
  EXPECT_EQ(job.InstallProfiles(), 1);
  EXPECT_EQ(job.m_incompatibleMonitors, (Names{"X", "X"}));
  // Installed twice: the second copy replaced the first.
  EXPECT_EQ(ReadTree(fixture.StoredModel("A")), (Tree{{"CAP.xml", "A from Q"}}));
  EXPECT_EQ(fixture.host.CountCalls("CopyTree"), 2u);
}

// The document order A, D, B, C, E decides the order: A installs, D is listed, B fails, and the
// run stops, so E is never listed and C never copied.
TEST_F(JobInstallProfiles, AFailedCopyForTheSecondOfThreeModelsEndsTheStep) {
  fixture.WriteStagedModel("P", {"C", {{"CAP.xml", "new C"}}});
  fixture.WriteDescription(R"(<model name="A" profile="P"/>
      <model name="D" profile="P"><supportversion software="Lumora" min="9"/></model>
      <model name="B" profile="P"/><model name="C" profile="P"/>
      <model name="E" profile="P"><supportversion software="Lumora" min="9"/></model>)");
  job.m_selectedModels = {"A", "B", "C", "D", "E"};
  EXPECT_EQ(job.InstallProfiles(), 0);  // P holds no B
  EXPECT_EQ(ReadTree(fixture.StoredModel("A")), kNewA);
  EXPECT_EQ(FolderNames(fixture.StoreFolder()), Names{"A"});
  EXPECT_EQ(job.m_incompatibleMonitors, Names{"D"});
}

// The file standing where the model folder belongs is neither removed nor replaced, and the step
// reports 0.
TEST_F(JobInstallProfiles, AFileAtTheModelPathIsLeftAndFailsTheInstall) {
  fixture.WriteDescription(R"(<model name="A" profile="P"/>)");
  testing_support::WriteFile(fixture.StoredModel("A"), "a file");
  job.m_selectedModels = {"A"};
  EXPECT_EQ(job.InstallProfiles(), 0);
  EXPECT_EQ(testing_support::ReadFile(fixture.StoredModel("A")), "a file");
  EXPECT_EQ(FolderNames(fixture.StoreFolder()), Names{"A"});
}

// One run of a fresh fixture: the description body, the selection, the expected return value and
// the expected incompatible list.
struct OutcomeCase {
  const char* what;
  std::string body;  // "" for no description file
  Names selected;
  int result;
  Names incompatible;
};

// Each case gets its own fixture so that the store folder's absence is checked for that run alone;
// only a missing description returns 0.
TEST_F(JobInstallProfiles, OutcomesThatInstallNothing) {
  const OutcomeCase cases[] = {
      {"no description", "", {"A"}, 0, {}},
      {"no model element", R"(<profile name="P"/>)", {"A"}, 1, {}},
      {"nothing selected", R"(<model name="A" profile="P"/>)", {}, 1, {}},
      {"every selected model incompatible",
       R"(<model name="A" profile="P"><supportversion software="Lumora" max="8.2.0"/></model>
          <model name="B" profile="P"><supportversion software="Lumora" min="8.2.2"/></model>)",
       {"A", "B"}, 1, {"A", "B"}},
  };
  for (const OutcomeCase& c : cases) {
    PackageFixture local;
    local.RegisterProduct(1, "8.2.1");
    if (!c.body.empty()) local.WriteDescription(c.body);
    local.WriteStagedModel("P", {"A", {{"CAP.xml", "new A"}}});
    MonitorFileJob localJob = local.MakeJob();
    localJob.m_stagedProfiles = {"P"};
    localJob.m_selectedModels = c.selected;
    EXPECT_EQ(localJob.InstallProfiles(), c.result) << c.what;
    EXPECT_EQ(localJob.m_incompatibleMonitors, c.incompatible) << c.what;
    EXPECT_FALSE(fs::exists(local.StoreFolder())) << c.what;
  }
}

// A name that is not one folder level would reach the maker folder itself or
// beyond it: nothing is removed, copied or written for it.
TEST_F(JobInstallProfiles, AnUnsafeModelNameIsRefusedBeforeTheStoreIsTouched) {
  // The snapshot covers the whole install folder, so any change anywhere below it, not only in the
  // store, fails the comparison.
  fixture.InstallModel("Keep", 1, {{"CAP.xml", "keep"}});
  const Tree before = ReadTree(fixture.installFolder());
  // A transient name would be taken for a leftover by the next run.
  for (const std::string name : {"", ".", "..", "a/b", "a\\b", "..\\..\\x", ".Keep.lmfs-old", ".A.lmfs-new"}) {
    // A valid A follows each unsafe name; zero store writes shows the bad name stops the run
    // before A is reached.
    fixture.host.ClearCalls();
    fixture.WriteDescription("<model name=\"" + name + "\" profile=\"P\"/><model name=\"A\" profile=\"P\"/>");
    // A staged folder that the name would reach, where one can exist.
    if (name == "a/b" || name == "a\\b") fixture.WriteStagedModel("P", {"a/b", {{"CAP.xml", "x"}}});
    // A fresh job per name keeps one name's outcome from carrying into the next.
    MonitorFileJob unsafe = MakeJob();
    unsafe.m_stagedProfiles = {"P"};
    unsafe.m_selectedModels = {name, "A"};
    EXPECT_EQ(unsafe.InstallProfiles(), 0) << '"' << name << '"';
    EXPECT_EQ(StoreWrites(), 0u) << '"' << name << '"';
    EXPECT_EQ(ReadTree(fixture.installFolder()), before) << '"' << name << '"';
  }
}

// The compatibility check comes before the name check: an incompatible ".." is listed and the step
// succeeds without touching the store.
TEST_F(JobInstallProfiles, AnUnsafeNameThatIsIncompatibleIsOnlyListed) {
  fixture.WriteDescription(R"(<model name=".." profile="P"><supportversion software="Lumora" min="9"/></model>)");
  job.m_selectedModels = {".."};
  EXPECT_EQ(job.InstallProfiles(), 1);
  EXPECT_EQ(job.m_incompatibleMonitors, Names{".."});
  EXPECT_EQ(StoreWrites(), 0u);
}

// The copy source must be a folder inside one of this job's staging folders.
TEST_F(JobInstallProfiles, ASourceOutsideTheJobsStagingFoldersFailsTheCopy) {
  // A profile attribute paired with the staged list the job is given for it.
  struct SourceCase {
    const char* what;
    std::string profile;
    Names staged;
  };
  fixture.WriteStagedModel("Other", {"A", {{"CAP.xml", "x"}}});
  fixture.WriteStagedModel("sub/P", {"A", {{"CAP.xml", "x"}}});
  // Staging under ".." puts a real A beside the package folder, so that case fails on its path and
  // not on a missing source.
  fixture.WriteStagedModel("..", {"A", {{"CAP.xml", "x"}}});
  fixture.WriteStagedModel("P", {"Z", {}});
  // P/L is a link to a folder outside P, and P/F is a plain file; neither may serve as a model
  // source.
  fs::create_directory_symlink(fixture.packageFolder() / "Other" / "A", fixture.packageFolder() / "P" / "L");
  testing_support::WriteFile(fixture.packageFolder() / "P" / "F", "a file");
  const SourceCase cases[] = {
      {"a profile this job did not stage", "Other", {"P"}},
      {"no profile attribute", "", {"P", ""}},
      {"a staged name leading out", "..", {"P", ".."}},
      {"a staged name leading up from a folder part", "sub\\..\\..", {"P", "sub\\..\\.."}},
  };
  for (const SourceCase& c : cases) {
    fixture.host.ClearCalls();
    fixture.WriteDescription(R"(<model name="A" profile=")" + c.profile + R"("/>)");
    MonitorFileJob other = MakeJob();
    other.m_stagedProfiles = c.staged;
    other.m_selectedModels = {"A"};
    EXPECT_EQ(other.InstallProfiles(), 0) << c.what;
    EXPECT_EQ(StoreWrites(), 0u) << c.what;
  }
  // A link, a file and a name with nothing behind it inside P each fail the copy before any write.
  for (const std::string model : {"L", "F", "missing"}) {
    fixture.host.ClearCalls();
    fixture.WriteDescription(R"(<model name=")" + model + R"(" profile="P"/>)");
    MonitorFileJob other = MakeJob();
    other.m_stagedProfiles = {"P"};
    other.m_selectedModels = {model};
    EXPECT_EQ(other.InstallProfiles(), 0) << model;
    EXPECT_EQ(StoreWrites(), 0u) << model;
  }
  // No case created the store folder, not even an empty one.
  EXPECT_FALSE(fs::exists(fixture.StoreFolder()));
}

// A profile with a folder part stages into a folder inside another staging
// folder; its models install from there like any other.
TEST_F(JobInstallProfiles, ANestedStagingFolderIsASource) {
  fixture.WriteStagedModel("sub/P", {"A", {{"CAP.xml", "new A"}, {"sub/data.bin", "payload"}}});
  fixture.WriteDescription(R"(<model name="A" version="1" profile="sub\P"/>)");
  job.m_stagedProfiles = {"sub", "sub\\P"};
  job.m_selectedModels = {"A"};
  EXPECT_EQ(job.InstallProfiles(), 1);
  EXPECT_EQ(ReadTree(fixture.StoredModel("A")), kNewA);
}

// Without an install location the incompatible D is still listed, but A is not installed and the
// step returns 0.
TEST_F(JobInstallProfiles, WithoutAnInstallLocationNothingIsWritten) {
  fixture.WriteDescription(R"(<model name="D" profile="P"><supportversion software="Lumora" min="9"/></model>
      <model name="A" profile="P"/>)");
  job.m_installLocation.clear();
  job.m_selectedModels = {"D", "A"};
  EXPECT_EQ(job.InstallProfiles(), 0);
  EXPECT_EQ(job.m_incompatibleMonitors, Names{"D"});
  EXPECT_EQ(StoreWrites(), 0u);
  // Tidying leftovers needs the store too, so it is skipped as well.
  EXPECT_EQ(fixture.host.CountCalls("ListFolder"), 0u);  // no store to tidy either
  // An empty location prefix would place the store under the current directory, the package
  // folder; this checks that it never appears there.
  EXPECT_FALSE(fs::exists(fixture.packageFolder() / "Profile"));

  // With nothing to install, the step still succeeds.
  MonitorFileJob onlyIncompatible = MakeJob();
  onlyIncompatible.m_installLocation.clear();
  onlyIncompatible.m_selectedModels = {"D"};
  EXPECT_EQ(onlyIncompatible.InstallProfiles(), 1);
}

// With the current directory unreadable no source path can be formed; the step fails and the
// installed A is left as it was.
TEST_F(JobInstallProfiles, ACurrentDirectoryThatCannotBeReadLeavesTheStoreAlone) {
  fixture.WriteDescription(R"(<model name="A" profile="P"/>)");
  fixture.InstallModel("A", 1);
  const Tree before = ReadTree(fixture.installFolder());
  job.m_selectedModels = {"A"};
  fixture.host.FailOperation("CurrentDirectory");
  EXPECT_EQ(job.InstallProfiles(), 0);
  EXPECT_EQ(ReadTree(fixture.installFolder()), before);
}

// Both of A's transient folders go before the new copy lands, and B's old folder, lacking a B, is
// renamed back to B.
TEST_F(JobInstallProfiles, FoldersLeftByAnEarlierRunAreClearedAway) {
  fixture.WriteDescription(R"(<model name="A" profile="P"/>)");
  fixture.InstallModel("A", 1);
  fixture.InstallModel(".A.lmfs-new", 1, {{"half.bin", "hal"}});
  fixture.InstallModel(".A.lmfs-old", 1);
  // A model this run does not install, whose own folder is missing: its old
  // folder is its last complete one and goes back.
  fixture.InstallModel(".B.lmfs-old", 1);
  job.m_selectedModels = {"A"};
  EXPECT_EQ(job.InstallProfiles(), 1);
  EXPECT_EQ(ReadTree(fixture.StoredModel("A")), kNewA);
  EXPECT_EQ(FolderNames(fixture.StoreFolder()), (Names{"A", "B"}));
}

// Each leftover is judged by its name and by whether the model folder beside it exists.
TEST_F(JobInstallProfiles, LeftoversGoWithTheNextRunEvenWhenItInstallsNothing) {
  fixture.WriteDescription(R"(<model name="A" profile="P"/>)");
  fixture.InstallModel("B", 1);
  // B exists, so its old folder is surplus and is deleted.
  fixture.InstallModel(".B.lmfs-old", 1);                        // B swapped in, old not yet removed
  // No C exists, so the old folder becomes C again, and C's partial new folder is thrown away.
  fixture.InstallModel(".C.lmfs-old", 1, {{"CAP.xml", "old C"}});  // cut short between two renames
  fixture.InstallModel(".C.lmfs-new", 2);
  fixture.InstallModel(".E.lmfs-new", 2, {{"half.bin", "hal"}});   // a copy broken off
  // Names not of the ".<model>.lmfs-old" or ".<model>.lmfs-new" form are left alone, as ".hidden"
  // and "F.lmfs-old" show.
  fixture.InstallModel(".hidden", 1);                            // no leftover of the tool
  fixture.InstallModel("F.lmfs-old", 1);
  // Snapshots taken before the run are compared with what is restored after it.
  const Tree oldC = ReadTree(fixture.StoredModel(".C.lmfs-old"));
  const Tree b = ReadTree(fixture.StoredModel("B"));
  // Nothing selected: the run installs nothing, yet the store is tidied.
  EXPECT_EQ(job.InstallProfiles(), 1);
  EXPECT_EQ(FolderNames(fixture.StoreFolder()), (Names{".hidden", "B", "C", "F.lmfs-old"}));
  EXPECT_EQ(ReadTree(fixture.StoredModel("C")), oldC);
  EXPECT_EQ(ReadTree(fixture.StoredModel("B")), b);
}

// The old folder goes back first, then the copy breaks; A ends as the old model and the broken
// copy leaves nothing behind.
TEST_F(JobInstallProfiles, AnOldFolderLeftInPlaceOfTheModelIsPutBack) {
  // A run cut short between the two renames of a swap.
  fixture.WriteDescription(R"(<model name="A" profile="P"/>)");
  fixture.InstallModel(".A.lmfs-old", 1, {{"CAP.xml", "old A"}});
  fixture.InstallModel(".A.lmfs-new", 2);
  const Tree old = ReadTree(fixture.StoredModel(".A.lmfs-old"));
  job.m_selectedModels = {"A"};
  fixture.host.copyBreaksHalfway = true;
  EXPECT_EQ(job.InstallProfiles(), 0);
  EXPECT_EQ(ReadTree(fixture.StoredModel("A")), old);
  EXPECT_EQ(FolderNames(fixture.StoreFolder()), Names{"A"});
}

}  // namespace
