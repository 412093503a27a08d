// lumora-monitor-file-pack --from: a package taken over into a source, which
// packs into a package that installs the same models, and the same bytes
// where the package was packed in the first place.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/app/ToolWorkspace.h"
#include "tests/pack/AuthorSource.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ZipBuilder.h"
#include "tools/MonitorFileFormat.h"
#include "tools/check/JsonText.h"

namespace pack_testing {
namespace {

namespace fs = std::filesystem;
using testing_support::ZipEntry;

// Covers taking a package over into a source with --from, and the round trip back. A package the
// tool packed comes back as GoodSource() and repacks to the same bytes. A hand-made one yields
// notes on its oddities and packs into a package that installs the same model trees.
// TakeOverRefusalTest writes unusable packages and expects status 1, a named code and object, and
// neither a source folder nor temporary files. WriteMonitorFile zips the given entries, wraps the
// archive as a monitor file and writes it to `path`; it is used for every hand-built package here.
void WriteMonitorFile(const fs::path& path, const std::vector<ZipEntry>& entries) {
  testing_support::WriteFile(path, WrapInMonitorFile(testing_support::BuildZip(entries)).value());
}

TEST(TakeOver, ThePackagePackedFromTheTakenSourceHasTheSameBytes) {
  const testing_support::TempFolder root;
  WriteTree(root / "source", GoodSource());
  fs::create_directories(root / "tmp");
  // ASSERT rather than EXPECT, because every later step reads the package in "first".
  ASSERT_EQ(Pack({"source", "first"}, root.path(), root / "tmp").status, 0);

  const app_testing::ToolRun taken = Pack({"--from", "first", "taken"}, root.path(), root / "tmp");
  ASSERT_EQ(taken.status, 0) << taken.standardError;
  // A package the tool packed itself has nothing odd to report, so standard error must stay empty.
  EXPECT_EQ(taken.standardError, "") << "nothing to note of a package packed from a source";
  // The taken source must equal GoodSource() path for path and byte for byte.
  EXPECT_EQ(ReadTree(root / "taken"), GoodSource());
  // The take-over must leave the temporary folder it was given empty.
  EXPECT_TRUE(fs::is_empty(root / "tmp"));

  ASSERT_EQ(Pack({"taken", "second"}, root.path(), root / "tmp").status, 0);
  // Whole output folders compared byte for byte: packing the taken source must reproduce the first
  // package exactly.
  EXPECT_EQ(ReadTree(root / "second"), ReadTree(root / "first"));
}

// A package made by hand the way the README once told: a zip program's
// archives (folder entries, stored entries, a file beside the models),
// versions that disagree with montype.xml, a bound the tool reads only in
// part, a range for no product, a monitor file of another name.
void WriteHandMadePackage(const fs::path& package) {
  // P's monitor file is P.lmf and Q's is q.dat. Model A's version 3 disagrees with the
  // ProfileVersion 2 of its montype.xml, and its min of "8.x" and its range for an unknown product
  // are the oddities the notes below expect.
  testing_support::WriteFile(package / "LumoraMonitorFileInfo.xml",
                             R"(<?xml version="1.0" encoding="UTF-8"?>
<LumoraMonitorFileInfo>
  <profile name="P" src="P.lmf"/>
  <profile name="Q" src="q.dat"/>
  <model name="A" version="3" profile="P">
    <supportversion software="Lumora" min="8.x" max="8.9.9"/>
    <supportversion software="Tessaro" min="9.0.0"/>
  </model>
  <model name="B" version="5" profile="Q"/>
</LumoraMonitorFileInfo>
)");
  // A/ and A/sub/ are folder entries, and readme.txt sits at the archive's top, beside the model
  // folder; A/sub/ is later expected in the installed store.
  WriteMonitorFile(package / "P.lmf", {{"A/", "", 0},
                                       {"A/montype.xml", MonitorType(2), 0},
                                       {"A/CALDEF.xml", "<CalibrationDefinition/>"},
                                       {"A/CAP.xml", "<Capabilities/>"},
                                       {"A/sub/", "", 0},
                                       {"readme.txt", "made by hand"}});
  // Old/ is not described as a model, so it counts as something at q.dat's top and is expected as
  // the note "holds Old/ at its top".
  WriteMonitorFile(package / "q.dat", {{"B/montype.xml", MonitorType(5)},
                                       {"B/CAP.xml", "<Capabilities/>", 0},
                                       {"Old/montype.xml", MonitorType(1)}});
}

TEST(TakeOver, AHandMadePackageInstallsTheSameModelsOncePackedFromItsSource) {
  const testing_support::TempFolder root;
  WriteHandMadePackage(root / "hand-made");
  fs::create_directories(root / "tmp");
  // --json so the notes are written to standard output, where the loop below looks for them.
  const app_testing::ToolRun taken =
      Pack({"--json", "--from", "hand-made", "source"}, root.path(), root / "tmp");
  ASSERT_EQ(taken.status, 0) << taken.standardOutput;
  // One expected note for each oddity written into the package: the disagreeing version, the two
  // stray top entries, the partly read bound and the product the range names.
  for (const std::string note :
       {"the package gives it the version 3, its montype.xml the ProfileVersion 2",
        "holds readme.txt at its top", "holds Old/ at its top", "min=\"8.x\" reads as \"8\"",
        "the supportversion for \"Tessaro\" names no host product"}) {
    // Json() adds surrounding quotes and escapes; dropping the first and last character leaves the
    // escaped note, which may then sit inside a longer message.
    const std::string quoted = check::Json(note);
    EXPECT_NE(taken.standardOutput.find(quoted.substr(1, quoted.size() - 2)), std::string::npos)
        << note << "\n"
        << taken.standardOutput;
  }
  // The taken source must pack without a refusal, whatever the package it came from held.
  const app_testing::ToolRun packed = Pack({"source", "packed"}, root.path(), root / "tmp");
  ASSERT_EQ(packed.status, 0) << packed.standardError;

  // Two separate workspaces, one per package, so their stores can be compared after the same
  // install steps.
  app_testing::ToolWorkspace handMade;
  app_testing::ToolWorkspace repacked;
  for (auto [workspace, package] :
       {std::pair{&handMade, root / "hand-made"}, std::pair{&repacked, root / "packed"}}) {
    // Each package is copied into its workspace, then InstallMain and InstallSecond run and a run
    // with "/q" must succeed before the stores are compared.
    fs::copy(package, workspace->package(), fs::copy_options::recursive);
    workspace->InstallMain();
    workspace->InstallSecond();
    ASSERT_EQ(workspace->Run({"/q"}).status, 0);
  }
  // Both stores must match file for file, whichever package was installed.
  EXPECT_EQ(ReadTree(repacked.mainStore()), ReadTree(handMade.mainStore()));
  EXPECT_EQ(ReadTree(repacked.secondStore()), ReadTree(handMade.secondStore()));
  // The empty folder A/sub/ from the hand-made archive must still be installed after take-over and
  // repacking.
  EXPECT_EQ(ReadTree(repacked.mainStore()).count("A/sub/"), 1u);
}

// A package a take-over must refuse: `write` makes the package folder, and `code` and `object` are
// what the JSON report must name.
struct Unusable {
  std::string name;
  std::function<void(const fs::path&)> write;
  std::string code;
  std::string object;
};

void PrintTo(const Unusable& c, std::ostream* out) { *out << c.name; }

class TakeOverRefusalTest : public testing::TestWithParam<Unusable> {};

TEST_P(TakeOverRefusalTest, IsRefusedAndNothingIsWritten) {
  const Unusable& c = GetParam();
  const testing_support::TempFolder root;
  // `write` receives the package path and must create the folder itself.
  c.write(root / "package");
  fs::create_directories(root / "tmp");
  const app_testing::ToolRun run =
      Pack({"--json", "--from", "package", "source"}, root.path(), root / "tmp");
  EXPECT_EQ(run.status, 1) << run.standardOutput;
  EXPECT_NE(run.standardOutput.find("{\"code\": \"" + c.code +
                                    "\", \"object\": " + check::Json(c.object)),
            std::string::npos)
      << run.standardOutput;
  // The destination "source" must not exist afterwards: the refusal comes before anything is made.
  EXPECT_FALSE(fs::exists(root / "source"));
  EXPECT_TRUE(fs::is_empty(root / "tmp"));
}

// A minimal description with profile P in P.lmf holding model A; the cases that reuse it break the
// monitor file instead.
const char* const kOneProfile = R"(<LumoraMonitorFileInfo>
  <profile name="P" src="P.lmf"/>
  <model name="A" version="1" profile="P"/>
</LumoraMonitorFileInfo>)";

INSTANTIATE_TEST_SUITE_P(
    Packages, TakeOverRefusalTest,
    testing::Values(
        Unusable{"NoDescription", [](const fs::path& p) { fs::create_directories(p); },
                 "package-description-missing", "LumoraMonitorFileInfo.xml"},
        Unusable{"ChecksumWrong",
                 [](const fs::path& p) {
                   // Flipping the lowest bit of the last byte keeps the length but changes the
                   // content, which must be reported as monitor-file-checksum-wrong.
                   testing_support::WriteFile(p / "LumoraMonitorFileInfo.xml", kOneProfile);
                   std::string file = WrapInMonitorFile(testing_support::BuildZip(
                                                            {{"A/montype.xml", MonitorType(1), 0}}))
                                          .value();
                   file.back() ^= 1;
                   testing_support::WriteFile(p / "P.lmf", file);
                 },
                 "monitor-file-checksum-wrong", "P.lmf"},
        Unusable{"ArchivedFromOutsideTheModels",
                 [](const fs::path& p) {
                   testing_support::WriteFile(p / "LumoraMonitorFileInfo.xml", kOneProfile);
                   // The entry carries a P/ prefix, so A/montype.xml is not at the archive's top
                   // where the description puts model A.
                   WriteMonitorFile(p / "P.lmf", {{"P/A/montype.xml", MonitorType(1)}});
                 },
                 "model-not-staged", "A"},
        Unusable{"ModelOfNoProfile",
                 [](const fs::path& p) {
                   // Model A names profile R, which no profile element declares.
                   testing_support::WriteFile(
                       p / "LumoraMonitorFileInfo.xml",
                       "<LumoraMonitorFileInfo><profile name=\"P\" src=\"P.lmf\"/>"
                       "<model name=\"A\" version=\"1\" profile=\"R\"/></LumoraMonitorFileInfo>");
                   WriteMonitorFile(p / "P.lmf", {{"A/montype.xml", MonitorType(1)}});
                 },
                 "model-profile-unknown", "A"},
        Unusable{
            "NestedProfile",
            [](const fs::path& p) {
              // The C++ escape gives the profile name a single backslash, "P\S", which is reported
              // as nested under P.
              testing_support::WriteFile(
                  p / "LumoraMonitorFileInfo.xml",
                  "<LumoraMonitorFileInfo><profile name=\"P\" src=\"P.lmf\"/>"
                  "<profile name=\"P\\S\" src=\"S.lmf\"/>"
                  "<model name=\"A\" version=\"1\" profile=\"P\\S\"/></LumoraMonitorFileInfo>");
              // Each archive is sound on its own: P.lmf holds model B and S.lmf holds model A.
              WriteMonitorFile(p / "P.lmf", {{"B/montype.xml", MonitorType(1)}});
              WriteMonitorFile(p / "S.lmf", {{"A/montype.xml", MonitorType(1)}});
            },
            "profile-nested", "P\\S"},
        Unusable{
            "NameTheSourceCannotHold",
            [](const fs::path& p) {
              testing_support::WriteFile(p / "LumoraMonitorFileInfo.xml", kOneProfile);
              // A/a:b is a name the source could not hold, so the take-over refuses it with the
              // same code packing uses.
              WriteMonitorFile(p / "P.lmf", {{"A/montype.xml", MonitorType(1)}, {"A/a:b", "x"}});
            },
            "name-refused-by-fat", "P/A/a:b"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pack_testing
