// Both host products installed in one location share one store: the second
// product's run sees what the first one wrote. The check runs the products'
// runs in the same sequence over the same store, so it plans exactly the
// installs the tool then makes.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/CheckAgreement.h"
#include "tests/app/ToolWorkspace.h"
#include "tests/support/TempFolder.h"

namespace app_testing {
namespace {

namespace fs = std::filesystem;

// "product code object" of each install line of a JSON report, in order.
std::vector<std::string> PlannedInstalls(const std::string& json) {
  std::vector<std::string> installs;
  std::istringstream lines(json);
  std::string product;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find("\"product\": \"");
    if (at != std::string::npos) product = line.substr(at + 12, line.find('"', at + 12) - at - 12);
    for (const char* code : {"model-installed-new", "model-replaced"}) {
      if (line.find("\"code\": \"" + std::string(code) + "\"") != std::string::npos) {
        installs.push_back(product + " " + code + " " + line.substr(line.find("\"detail\": \"") + 11, 1));
      }
    }
  }
  return installs;
}

// The second product's record names the location as the first one's does,
// or through a link of its own that the run follows.
class OneInstallLocation : public testing::TestWithParam<bool> {};

TEST_P(OneInstallLocation, TheCheckPlansTheSecondRunOverWhatTheFirstWrites) {
  const bool throughLink = GetParam();
  ToolWorkspace workspace;
  workspace.InstallMain();
  fs::path location = workspace.root() / "lumora";
  if (throughLink) {
    fs::create_directory_symlink("lumora", workspace.root() / "tessaro");
    location = workspace.root() / "tessaro";
  }
  workspace.Register(kSecondProductCode, "InstallLocation=" + location.string() + "/\nVersionString=3.0.7\n");
  workspace.WriteStandardPackage();
  // A is older in the shared store: Lumora replaces it, and Tessaro Hub then
  // finds it up to date. Z is for Lumora 9 only: Tessaro Hub installs it.
  testing_support::WriteFile(workspace.mainStore() / "A" / "montype.xml", "<M><ProfileVersion>1</ProfileVersion></M>");
  testing_support::WriteFile(workspace.mainStore() / "A" / "old.icc", "old");
  const std::vector<std::string> environment = BaseEnvironment(workspace.records());

  const ToolRun check = RunProgram(CheckPath(), {"--json"}, workspace.package(), environment);
  EXPECT_EQ(check.status, 0) << check.standardOutput;
  EXPECT_EQ(PlannedInstalls(check.standardOutput),
            (std::vector<std::string>{"Lumora model-replaced A", "Tessaro Hub model-installed-new Z"}))
      << check.standardOutput;

  EXPECT_EQ(workspace.CheckThenRun({"/q"}).status, 0);
  EXPECT_EQ(testing_support::ReadFile(workspace.mainStore() / "A" / "montype.xml"),
            "<M><ProfileVersion>2</ProfileVersion></M>");
  EXPECT_TRUE(fs::exists(workspace.mainStore() / "A" / "extra.icc"));
  EXPECT_FALSE(fs::exists(workspace.mainStore() / "A" / "old.icc"));
  // Tessaro Hub's copy holds no montype.xml: its run installs Z every time.
  EXPECT_TRUE(fs::exists(workspace.mainStore() / "Z" / "CALDEF.xml"));
  EXPECT_FALSE(fs::exists(workspace.mainStore() / "Z" / "montype.xml"));

  const ToolRun again = RunProgram(CheckPath(), {"--json"}, workspace.package(), environment);
  EXPECT_EQ(PlannedInstalls(again.standardOutput), std::vector<std::string>{"Tessaro Hub model-replaced Z"})
      << again.standardOutput;
}

INSTANTIATE_TEST_SUITE_P(Spellings, OneInstallLocation, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "ThroughALink" : "AsIs"; });

}  // namespace
}  // namespace app_testing
