// Sources packed and the packages installed by the built tool: the stores
// then hold each compatible model's folder exactly as its author laid it out
// (for Tessaro Hub, its CALDEF.xml and CAP.xml).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/app/ToolWorkspace.h"
#include "tests/pack/AuthorSource.h"
#include "tests/support/TempFolder.h"

namespace pack_testing {
namespace {

namespace fs = std::filesystem;

// What a store holds of the models `models` ("PROFILE/MODEL") of `source`;
// with `secondProduct`, only the files Tessaro Hub takes.
Tree ExpectedStore(const Tree& source, const std::vector<std::string>& models, bool secondProduct) {
  // Keeps the source entries below each "PROFILE/MODEL" and drops the profile part, so
  // "P/A/CAP.xml" becomes "A/CAP.xml". The package.xml entry never matches a prefix.
  Tree store;
  for (const std::string& model : models) {
    const std::string prefix = model + "/";
    // The store name is the part after the first "/".
    const std::string name = model.substr(model.find('/') + 1);
    for (const auto& [path, bytes] : source) {
      if (!path.starts_with(prefix)) continue;
      const std::string inModel = path.substr(prefix.size());
      // The match is on a substring anywhere in the path, so "notes/CAP.xml.txt" is kept for
      // Tessaro Hub while the empty-folder entry "empty/" is dropped.
      if (secondProduct && inModel.find("CALDEF.xml") == std::string::npos &&
          inModel.find("CAP.xml") == std::string::npos) {
        continue;
      }
      store[name + "/" + inModel] = bytes;
    }
  }
  return store;
}

// Installs the package folder `package` with the built tool, for Lumora
// 8.2.1 and Tessaro Hub 3.0.7, the check agreeing; the workspace keeps the
// stores.
void Install(const fs::path& package, app_testing::ToolWorkspace& workspace,
             const std::vector<std::string>& environment = {}) {
  // The package is copied into the workspace's package folder, both products are installed, and
  // then the check is run followed by the tool, quietly.
  fs::copy(package, workspace.package(), fs::copy_options::recursive);
  workspace.InstallMain();
  workspace.InstallSecond();
  const app_testing::ToolRun run = workspace.CheckThenRun({"/q"}, environment);
  // An ASSERT inside this helper ends only the helper. The calling test still goes on to compare
  // the stores.
  ASSERT_EQ(run.status, 0) << run.standardError;
}

// One packing-and-install case: how to build its source, and which "PROFILE/MODEL" folders each
// store should end up holding.
struct GoodSourceCase {
  std::string name;
  std::function<Tree()> source;
  std::vector<std::string> mainModels;    // installed for Lumora 8.2.1
  std::vector<std::string> secondModels;  // installed for Tessaro Hub 3.0.7
};

// Lets gtest print the case by its name instead of dumping its fields.
void PrintTo(const GoodSourceCase& c, std::ostream* out) { *out << c.name; }

Tree WithUtf8Names() {
  Tree tree = GoodSource();
  // A replace with a length of zero inserts text. Here it adds a profile before the first model
  // line and a model before the closing tag. The new model has no supportversion, so it installs
  // for both products.
  tree["package.xml"].replace(tree["package.xml"].find("  <model"), 0,
                              "  <profile name=\"B\xC3\xBCro\"/>\n");
  tree["package.xml"].replace(tree["package.xml"].find("</LumoraMonitorFileInfo>"), 0,
                              "  <model name=\"Mod\xC3\xA8le-\xC3\x9C\"/>\n");
  const std::string model = "B\xC3\xBCro/Mod\xC3\xA8le-\xC3\x9C/";
  tree[model + "montype.xml"] = MonitorType(7);
  tree[model + "CALDEF.xml"] = "<CalibrationDefinition/>\n";
  tree[model + "CAP.xml"] = "<Capabilities/>\n";
  tree[model + "Kalibrierung \xC3\xA4.xml"] = "<K/>\n";
  return tree;
}

// Adds an empty folder, a deeply nested file, and a notes file whose name contains "CAP.xml".
// Through the substring match, that notes file is expected in the Tessaro Hub store as well.
Tree WithFoldersInModels() {
  Tree tree = GoodSource();
  tree["P/A/empty/"] = "";
  tree["P/A/icons/deep/er/A.icc"] = Incompressible(3000, 5);
  tree["Q/B/notes/CAP.xml.txt"] = "the capabilities, in words";
  return tree;
}

Tree WithOwnMonitorFileName() {
  Tree tree = GoodSource();
  const std::string profile = "<profile name=\"Q\"/>";
  // Q's profile gets a src naming its own monitor file, and the stores are expected to be
  // unchanged by it.
  tree["package.xml"].replace(tree["package.xml"].find(profile), profile.size(),
                              "<profile name=\"Q\" src=\"Office models.lmf\"/>");
  return tree;
}

// Reads the example package folder in the source tree as a Tree.
Tree Example() { return ReadTree(fs::path(LMFS_SOURCE_DIR) / "examples/example-package"); }

class PackInstallTest : public testing::TestWithParam<GoodSourceCase> {};

TEST_P(PackInstallTest, TheStoresHoldTheModelFoldersAsLaidOut) {
  const GoodSourceCase& c = GetParam();
  const testing_support::TempFolder root;
  const Tree source = c.source();
  WriteTree(root / "source", source);
  fs::create_directories(root / "tmp");
  // Packing must succeed and leave TMPDIR empty before anything is installed.
  const app_testing::ToolRun packed = Pack({"source", "out"}, root.path(), root / "tmp");
  ASSERT_EQ(packed.status, 0) << packed.standardError;
  EXPECT_TRUE(fs::is_empty(root / "tmp")) << "the temporary folder was left";

  app_testing::ToolWorkspace workspace;
  Install(root / "out", workspace);
  EXPECT_EQ(ReadTree(workspace.mainStore()), ExpectedStore(source, c.mainModels, false));
  EXPECT_EQ(ReadTree(workspace.secondStore()), ExpectedStore(source, c.secondModels, true));
}

// For "Standard", Lumora 8.2.1 lies inside A's 8.0.0 to 8.9.9 but below Z's 9.0.0, so Z is missing
// from the main store. Tessaro Hub 3.0.7 meets A's 3.0.0, and Z and B name no Tessaro Hub range,
// so all three reach the second store.
INSTANTIATE_TEST_SUITE_P(
    Sources, PackInstallTest,
    testing::Values(
        GoodSourceCase{"Standard", GoodSource, {"P/A", "Q/B"}, {"P/A", "P/Z", "Q/B"}},
        GoodSourceCase{"TheReadmeExample",
                       Example,
                       {"HQ-Pro/HQ270P", "HQ-Office/HQ240"},
                       {"HQ-Pro/HQ270P", "HQ-Office/HQ240"}},
        GoodSourceCase{"Utf8Names",
                       WithUtf8Names,
                       {"P/A", "Q/B", "B\xC3\xBCro/Mod\xC3\xA8le-\xC3\x9C"},
                       {"P/A", "P/Z", "Q/B", "B\xC3\xBCro/Mod\xC3\xA8le-\xC3\x9C"}},
        GoodSourceCase{
            "FoldersInModels", WithFoldersInModels, {"P/A", "Q/B"}, {"P/A", "P/Z", "Q/B"}},
        GoodSourceCase{
            "OwnMonitorFileName", WithOwnMonitorFileName, {"P/A", "Q/B"}, {"P/A", "P/Z", "Q/B"}}),
    [](const auto& info) { return info.param.name; });

// Under a Shift_JIS locale the tool converts the names the package marks as
// UTF-8; "表" ends in the byte of "\" there, and its model still installs.
TEST(PackInstall, JapaneseNamesInstallUnderShiftJis) {
  const testing_support::TempFolder root;
  const fs::path locales = root / "locales";
  fs::create_directories(locales);
  // The locale is built into a private folder, so the system locales are left unchanged.
  const app_testing::ToolRun made = app_testing::RunProgram(
      "/usr/bin/localedef", {"-i", "ja_JP", "-f", "SHIFT_JIS", (locales / "ja_JP.SJIS").string()},
      root.path(), {"PATH=/usr/bin:/bin"});
  // Only a status above 1 skips the test. Status 1 is accepted alongside 0.
  if (made.status > 1) GTEST_SKIP() << "localedef cannot make ja_JP.SJIS: " << made.standardError;

  Tree source = GoodSource();
  // The added model in Q has no supportversion, so Lumora 8.2.1 installs it.
  source["package.xml"].replace(source["package.xml"].find("</LumoraMonitorFileInfo>"), 0,
                                "  <model name=\"HQ\xE8\xA1\xA8\"/>\n");
  source["Q/HQ\xE8\xA1\xA8/montype.xml"] = MonitorType(3);
  source["Q/HQ\xE8\xA1\xA8/CALDEF.xml"] = "<CalibrationDefinition/>\n";
  source["Q/HQ\xE8\xA1\xA8/CAP.xml"] = "<Capabilities/>\n";
  WriteTree(root / "source", source);
  fs::create_directories(root / "tmp");
  const app_testing::ToolRun packed = Pack({"source", "out"}, root.path(), root / "tmp");
  ASSERT_EQ(packed.status, 0) << packed.standardError;

  app_testing::ToolWorkspace workspace;
  // LANG and LOCPATH reach only the install run. Packing ran under the default environment.
  Install(root / "out", workspace, {"LANG=ja_JP.SJIS", "LOCPATH=" + locales.string()});
  const Tree store = ReadTree(workspace.mainStore());
  // The store key is the model name in the locale's own bytes. Counting both CAP.xml and
  // montype.xml under it shows that the whole folder arrived under that name.
  EXPECT_EQ(store.count("HQ\x95\x5C/CAP.xml"), 1u)
      << "the model folder is not in the store under its Shift_JIS name";
  EXPECT_EQ(store.count("HQ\x95\x5C/montype.xml"), 1u);
}

}  // namespace
}  // namespace pack_testing
