// What the check says a run copies into each model folder, and what the
// listing of the stores reads there after the real run: the same files with
// the same digests, so that a comparison of the two tells a change from a
// run that writes the same files again.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/CheckAgreement.h"
#include "tests/app/ToolWorkspace.h"

namespace app_testing {
namespace {

namespace fs = std::filesystem;

// The files, others and completeness a JSON document gives for the model
// folder `folder` (a listing of the stores, or a run's installs), as the
// text that follows its "folder"; "" when the folder is not there.
std::string FilesOf(const std::string& json, const fs::path& folder) {
  const std::string key = "\"folder\": \"" + folder.string() + "\", ";
  const std::size_t begin = json.find(key);
  if (begin == std::string::npos) return "";
  const std::size_t end = json.find('}', json.find("\"complete\": ", begin));
  return end == std::string::npos ? "" : json.substr(begin + key.size(), end - begin - key.size());
}

TEST(CheckContents, TheFilesARunWouldCopyAreWhatTheStoresHoldAfterwards) {
  ToolWorkspace workspace;
  workspace.InstallMain();
  workspace.InstallSecond();
  workspace.WritePackageInfo(
      R"(<r><profile name="P" src="P.lmf"/><model name="A" version="2" profile="P"/></r>)");
  workspace.WriteMonitorFile("P.lmf",
                             {{"A/montype.xml", "<M><ProfileVersion>2</ProfileVersion></M>"},
                              {"A/CAP.xml", "abc"},
                              {"A/CALDEF.xml", "<CalDef/>"},
                              {"A/sub/deep.icc", ""}});
  // An older copy of A, with a file the run does not bring.
  testing_support::WriteFile(workspace.mainStore() / "A/montype.xml",
                             "<M><ProfileVersion>1</ProfileVersion></M>");
  testing_support::WriteFile(workspace.mainStore() / "A/old.icc", "old");
  const std::vector<std::string> environment = BaseEnvironment(workspace.records());

  const ToolRun check = RunProgram(CheckPath(), {"--json"}, workspace.package(), environment);
  ASSERT_EQ(check.status, 0) << check.standardOutput;
  const std::string main = FilesOf(check.standardOutput, workspace.mainStore() / "A");
  const std::string second = FilesOf(check.standardOutput, workspace.secondStore() / "A");
  EXPECT_NE(main.find("{\"name\": \"CAP.xml\", \"size\": 3, \"sha256\": "
                      "\"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\"}"),
            std::string::npos)
      << check.standardOutput;
  for (const char* name : {"CALDEF.xml", "montype.xml", "sub/deep.icc"}) {
    EXPECT_NE(main.find(std::string("\"") + name + "\""), std::string::npos)
        << name << " in " << main;
  }
  EXPECT_EQ(main.find("old.icc"), std::string::npos) << main;
  EXPECT_NE(check.standardOutput.find("{\"model\": \"A\", \"profileVersion\": 2, \"folder\""),
            std::string::npos);
  // Tessaro Hub takes only CALDEF.xml and CAP.xml, and no ProfileVersion.
  EXPECT_NE(second.find("CAP.xml"), std::string::npos) << check.standardOutput;
  EXPECT_EQ(second.find("montype.xml"), std::string::npos) << second;
  EXPECT_NE(check.standardOutput.find("{\"model\": \"A\", \"profileVersion\": null, \"folder\""),
            std::string::npos);

  ASSERT_EQ(workspace.Run({"/q"}).status, 0);
  const ToolRun installed =
      RunProgram(CheckPath(), {"--installed", "--json"}, workspace.root(), environment);
  ASSERT_EQ(installed.status, 0);
  EXPECT_EQ(FilesOf(installed.standardOutput, workspace.mainStore() / "A"), main)
      << installed.standardOutput;
  EXPECT_EQ(FilesOf(installed.standardOutput, workspace.secondStore() / "A"), second)
      << installed.standardOutput;

  // The next run installs Tessaro Hub's A again, with the same files.
  const ToolRun again = RunProgram(CheckPath(), {"--json"}, workspace.package(), environment);
  EXPECT_EQ(FilesOf(again.standardOutput, workspace.secondStore() / "A"), second)
      << again.standardOutput;
  EXPECT_EQ(FilesOf(again.standardOutput, workspace.mainStore() / "A"), "");
}

}  // namespace
}  // namespace app_testing
