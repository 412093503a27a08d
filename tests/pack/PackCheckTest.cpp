// The check of a package before it is written: the cases it runs install
// every model somewhere, the simulated installations are what the tool
// reads, and a package the check finds failing is not written.

#include <gtest/gtest.h>

#include <filesystem>

#include "job/NumberScan.h"
#include "job/SupportedRange.h"
#include "tests/app/CheckAgreement.h"
#include "tests/pack/AuthorSource.h"
#include "tests/support/TempFolder.h"
#include "tools/pack/PackageCheck.h"
#include "tools/pack/SimulatedInstallation.h"

namespace pack_testing {
namespace {

namespace fs = std::filesystem;
using pack::CheckCase;
using pack::PackagePlan;
using pack::StoreState;

// Three models. A in P is at version 2 with ranges for both products. Z has only a Lumora range,
// written "9" with no max. B in Q is at version 0 with a Tessaro Hub range that has no min and a
// max of "2.9".
PackagePlan Plan() {
  PackagePlan plan;
  plan.models = {{"A", "P", 2, {{"Lumora", "8.0.0", "8.9.9"}, {"Tessaro Hub", "3.0.0", ""}}},
                 {"Z", "P", 1, {{"Lumora", "9", ""}}},
                 {"B", "Q", 0, {{"Tessaro Hub", "", "2.9"}}}};
  return plan;
}

// Scans `installed` and, when `text` is given, its min and max into a SupportedRange, then asks
// that range whether it holds the version. With a null `text` the range is left as
// default-constructed, which stands for a product the model names no range for.
bool Contains(const pack::SupportRangeText* text, const std::string& installed) {
  job::SupportedRange range;
  job::VersionTriple version;
  job::ScanVersion(installed, version);
  if (text != nullptr) {
    job::ScanVersion(text->min, range.min);
    job::ScanVersion(text->max, range.max);
  }
  return range.Contains(version);
}

// For every model, both products and both store states, at least one case with an installation
// must put that product at a version inside the model's range. The first case must be the bare
// "/ec" run with nothing installed.
TEST(CheckCases, InstallEveryModelForEachProductInSomeCaseIntoBothStores) {
  const PackagePlan plan = Plan();
  const std::vector<CheckCase> cases = pack::CheckCases(plan);
  ASSERT_FALSE(cases.empty());
  EXPECT_EQ(cases.front().switches, std::vector<std::string>{"/ec"});
  EXPECT_FALSE(cases.front().installed.has_value());
  for (const pack::PlannedModel& model : plan.models) {
    for (const std::string product : {"Lumora", "Tessaro Hub"}) {
      const pack::SupportRangeText* range = nullptr;
      for (const auto& text : model.ranges) {
        // If a model listed one product twice, the last range would win.
        if (text.software == product) range = &text;
      }
      for (const StoreState store : {StoreState::kEmpty, StoreState::kOlderModels}) {
        bool installed = false;
        for (const CheckCase& check : cases) {
          // Cases without an installation, or with the other store state, cannot count for this
          // store.
          if (!check.installed || check.store != store) continue;
          // The Lumora version comes from installed->main and the Tessaro Hub version from
          // installed->second.
          installed = installed || Contains(range, product == "Lumora" ? check.installed->main
                                                                       : check.installed->second);
        }
        EXPECT_TRUE(installed) << model.name << " is never installed for " << product;
      }
    }
  }
}

// MakeSimulatedInstallation returns the records folder, or "" with `cause` set on failure.
TEST(SimulatedInstallation, RecordsBothProductsWithStoresOneVersionOlder) {
  const testing_support::TempFolder root;
  std::string cause;
  const std::string records = pack::MakeSimulatedInstallation(
      root.str(), Plan(), {"8.0.0", "3.0.0"}, StoreState::kOlderModels, cause);
  ASSERT_NE(records, "") << cause;
  const std::string main = testing_support::ReadFile(
      fs::path(records) / "{5B2C7D90-3E41-4A8F-9C06-71D4E2A8B3F5}.record");
  const std::string location = (root / "main-product").string() + "/";
  // The main product's record holds its name, its install location with a trailing slash, and its
  // version.
  EXPECT_EQ(main,
            "InstalledProductName=Lumora\nInstallLocation=" + location + "\nVersionString=8.0.0\n");
  EXPECT_NE(
      testing_support::ReadFile(fs::path(records) / "{A07F4E62-9D18-4B3C-8E5A-2C96F1B07D84}.record")
          .find("VersionString=3.0.0\n"),
      std::string::npos);
  // With kOlderModels each model is staged one version below the plan in both products: A goes
  // from 2 to 1, Z from 1 to 0, and B from 0 to -1, so nothing stops at zero.
  for (const auto& [model, older] : {std::pair{"A", 1}, std::pair{"Z", 0}, std::pair{"B", -1}}) {
    for (const char* product : {"main-product", "second-product"}) {
      const std::string monitorType =
          testing_support::ReadFile(root / product / "Profile/HALVOR ONA" / model / "montype.xml");
      EXPECT_NE(monitorType.find("<ProfileVersion>" + std::to_string(older) + "</ProfileVersion>"),
                std::string::npos)
          << product << " " << model << ": " << monitorType;
    }
  }

  // With kEmpty the product folder is created but no Profile folder is put in it.
  const testing_support::TempFolder empty;
  ASSERT_NE(pack::MakeSimulatedInstallation(empty.str(), Plan(), {"8.0.0", "3.0.0"},
                                            StoreState::kEmpty, cause),
            "");
  EXPECT_TRUE(fs::is_directory(empty / "main-product"));
  EXPECT_FALSE(fs::exists(empty / "main-product/Profile"));
}

// Tessaro Hub takes only CALDEF.xml and CAP.xml: a model with neither is
// never staged for it, and its run fails at the model.
TEST(PackCheck, APackageTheCheckFindsFailingIsNotWritten) {
  const testing_support::TempFolder root;
  // Without CALDEF.xml and CAP.xml, Z has nothing to stage for Tessaro Hub, which is the failure
  // this test expects.
  Tree source = GoodSource();
  source.erase("P/Z/CALDEF.xml");
  source.erase("P/Z/CAP.xml");
  WriteTree(root / "source", source);
  fs::create_directories(root / "tmp");
  const app_testing::ToolRun run = Pack({"--json", "source", "out"}, root.path(), root / "tmp");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.standardOutput.find("\"outcome\": \"check-failed\""), std::string::npos)
      << run.standardOutput;
  EXPECT_NE(run.standardOutput.find("\"code\": \"model-not-staged\", \"object\": \"Z\""),
            std::string::npos);
  // Both the output folder and the temporary folder must be absent or empty afterwards, so a
  // failed check leaves no trace.
  EXPECT_FALSE(fs::exists(root / "out"));
  EXPECT_TRUE(fs::is_empty(root / "tmp")) << "the temporary folders were left";
}

// Installed, the check lies beside the packing program, or on PATH; a
// packing that finds none writes nothing.
TEST(PackCheck, TheCheckIsTakenFromPath) {
  // This test runs the program directly rather than through Pack, so no --check argument names the
  // check and it must be found on PATH.
  const testing_support::TempFolder root;
  WriteTree(root / "source", GoodSource());
  fs::create_directories(root / "bin");
  fs::create_symlink(app_testing::CheckPath(), root / "bin/lumora-monitor-file-check");
  const std::vector<std::string> base = app_testing::BaseEnvironment(root / "records");
  std::vector<std::string> withCheck = base;
  // The first entry of the base environment is overwritten with a PATH that holds the symlinked
  // check plus the system folders.
  withCheck.front() = "PATH=" + (root / "bin").string() + ":/usr/bin:/bin";
  const app_testing::ToolRun found =
      app_testing::RunProgram(PackPath(), {"source", "found"}, root.path(), withCheck);
  EXPECT_EQ(found.status, 0) << found.standardError;
  std::vector<std::string> withoutCheck = base;
  // The second PATH names only the source folder, which holds no check.
  withoutCheck.front() = "PATH=" + (root / "source").string();
  const app_testing::ToolRun missing = app_testing::RunProgram(
      PackPath(), {"--json", "source", "missing"}, root.path(), withoutCheck);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.standardOutput.find("\"code\": \"check-not-found\""), std::string::npos)
      << missing.standardOutput;
  EXPECT_FALSE(fs::exists(root / "missing"));
}

// What --json writes is one JSON document, whatever the outcome.
TEST(PackJson, EachOutcomeIsOneJsonDocument) {
  // Python's json module serves as the parser. Without python3 the test is skipped rather than
  // failed.
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "needs python3 (make test installs it)";
  const testing_support::TempFolder root;
  fs::create_directories(root / "tmp");
  WriteTree(root / "good", GoodSource());
  // There are five sources: a good one, one refused for lacking A's montype.xml, one failing the
  // check, a round trip through --from, and a package whose monitor file is not an archive.
  Tree refused = GoodSource();
  refused.erase("P/A/montype.xml");
  WriteTree(root / "refused", refused);
  Tree failing = GoodSource();
  failing.erase("P/Z/CALDEF.xml");
  failing.erase("P/Z/CAP.xml");
  WriteTree(root / "failing", failing);
  testing_support::WriteFile(
      root / "broken/LumoraMonitorFileInfo.xml",
      "<LumoraMonitorFileInfo><profile name=\"P\" src=\"P.lmf\"/></LumoraMonitorFileInfo>");
  testing_support::WriteFile(root / "broken/P.lmf", "not a monitor file");
  const std::vector<std::vector<std::string>> runs = {{"good", "packed"},
                                                      {"refused", "out1"},
                                                      {"failing", "out2"},
                                                      {"--from", "packed", "taken"},
                                                      {"--from", "broken", "out3"}};
  for (const std::vector<std::string>& arguments : runs) {
    std::vector<std::string> withJson{"--json"};
    withJson.insert(withJson.end(), arguments.begin(), arguments.end());
    const app_testing::ToolRun run = Pack(withJson, root.path(), root / "tmp");
    // Each run's standard output goes to a file that python's json.load must accept, whatever the
    // run's status.
    testing_support::WriteFile(root / "document.json", run.standardOutput);
    const app_testing::ToolRun parsed = app_testing::RunProgram(
        "/usr/bin/python3",
        {"-c", "import json, sys; json.load(open(sys.argv[1]))", (root / "document.json").string()},
        root.path(), {"PATH=/usr/bin:/bin"});
    // On failure the message shows the run's first argument, the parser's error and the output it
    // choked on.
    EXPECT_EQ(parsed.status, 0) << arguments.front() << ": " << parsed.standardError
                                << run.standardOutput;
  }
}

}  // namespace
}  // namespace pack_testing
