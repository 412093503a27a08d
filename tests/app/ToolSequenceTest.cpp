// The run sequence of the tool with a scripted job: which steps run, in
// which order, which messages appear between them, and the result.

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/ToolSequence.h"
#include "platform/LinuxHost.h"
#include "platform/testing/TestHost.h"
#include "tests/support/TempFolder.h"

namespace {

// What the scripted jobs of one test do.
struct JobScript {
  // A step listed here returns 0 (failure); every other step returns 1.
  std::set<std::string> failingSteps;  // e.g. "main:StageProfiles"
  // The names the job reports as incompatible once its InstallProfiles runs.
  std::vector<std::string> mainIncompatible;
  std::vector<std::string> secondIncompatible;
};
// This is a global because RunToolSequence creates the job itself. Each test points it at its own
// script before the run and resets it to null afterwards.
const JobScript* script = nullptr;

// A script in which only the given step fails and no monitor is incompatible.
JobScript Failing(const std::string& step) { return {{step}, {}, {}}; }

// A job whose steps answer as the script says. It records its creation, its
// steps and its destruction as calls of the TestHost, so that one list shows
// the queries, the steps and the messages in the order they happened. Like
// the real job it finds incompatible monitors while installing.
class ScriptedJob {
 public:
  // The host must be a TestHost, or the reference cast throws. A nonzero mainProduct gives the
  // main product with version 8.2.1; zero gives the second product with 3.0.7. These versions then
  // appear in the incompatibility texts.
  ScriptedJob(platform::Host& host, std::string packageInfoPath, int mainProduct)
      : host_(dynamic_cast<platform::TestHost&>(host)),
        product_(mainProduct != 0 ? "main" : "second") {
    // The package info path is recorded with the creation event, and Happened checks that path.
    host_.Record(product_ + ":new", packageInfoPath);
    if (mainProduct != 0) {
      m_versionMajor = 8, m_versionMinor = 2, m_versionBuild = 1;
    } else {
      m_versionMajor = 3, m_versionMinor = 0, m_versionBuild = 7;
    }
  }
  // Deletion is recorded too, so the tests can show that incompatibility boxes appear before the
  // job is destroyed.
  ~ScriptedJob() { host_.Record(product_ + ":delete", ""); }
  ScriptedJob(const ScriptedJob&) = delete;
  ScriptedJob& operator=(const ScriptedJob&) = delete;

  int ReadPackageInfo() { return Step("ReadPackageInfo"); }
  int StageProfiles() { return Step("StageProfiles"); }
  int SelectProfiles() { return Step("SelectProfiles"); }
  // The list is filled before the step's result is decided, so even a failing install leaves its
  // monitors to be reported.
  int InstallProfiles() {
    m_incompatibleMonitors =
        product_ == "main" ? script->mainIncompatible : script->secondIncompatible;
    return Step("InstallProfiles");
  }
  int RemoveStaging() { return Step("RemoveStaging"); }

  // These public fields carry the names the tool sequence uses. The expected box texts show that
  // the sequence takes the version and the monitor list from them.
  std::vector<std::string> m_incompatibleMonitors;
  int m_versionMajor = 0;
  int m_versionMinor = 0;
  int m_versionBuild = 0;
  std::string m_installLocation = "/opt/p/";

 private:
  // The step is recorded before its answer is chosen, so a failing step still appears in the event
  // list.
  int Step(const std::string& name) {
    const std::string step = product_ + ":" + name;
    host_.Record(step, "");
    return script->failingSteps.count(step) > 0 ? 0 : 1;
  }

  platform::TestHost& host_;
  std::string product_;
};

const char* const kMainCode = "{5B2C7D90-3E41-4A8F-9C06-71D4E2A8B3F5}";
const char* const kSecondCode = "{A07F4E62-9D18-4B3C-8E5A-2C96F1B07D84}";
// Happened renders each box as "<icon>: <text>"; these two strings are the final success and
// failure boxes in that form.
const std::string kSuccessBox = "Information: Lumora Monitor File has been successfully installed.";
const std::string kFailureBox = "Error: Failed to install Lumora monitor file.";

using Events = std::vector<std::string>;

// The events of one product's full run, from creation to deletion. beforeDelete goes just before
// the delete event, which is where incompatibility boxes appear.
Events Full(const std::string& product, const Events& beforeDelete = {}) {
  Events events;
  for (const char* step : {"new", "ReadPackageInfo", "StageProfiles", "SelectProfiles",
                           "InstallProfiles", "RemoveStaging"}) {
    events.push_back(product + ":" + step);
  }
  events.insert(events.end(), beforeDelete.begin(), beforeDelete.end());
  events.push_back(product + ":delete");
  return events;
}

// An extract-only run stops after StageProfiles: it has no SelectProfiles, InstallProfiles or
// RemoveStaging.
Events ExtractOnly(const std::string& product) {
  return {product + ":new", product + ":ReadPackageInfo", product + ":StageProfiles",
          product + ":delete"};
}

Events Join(std::initializer_list<Events> parts) {
  Events all;
  for (const Events& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// One row of the run table. Its name also becomes the test's name.
struct RunCase {
  std::string name;
  std::vector<std::string> arguments;  // after the program name
  // Whether a record file for the main or the second product exists before the run.
  bool mainInstalled;
  bool secondInstalled;
  JobScript script;
  Events expected;  // job events and boxes ("<icon>: <text>")
  // The value RunToolSequence is expected to return: 0 in every success row and -1 in every
  // failure row.
  int result;
};

// Names the case in test listings.
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class ToolRunTest : public testing::Test {
 protected:
  // Writes a record file named after the product code into the folder the LinuxHost was built
  // with, which is what makes that product count as installed.
  void Install(const char* code) {
    testing_support::WriteFile(records_ / (std::string(code) + ".record"),
                               "InstalledProductName=Product\nInstallLocation=/opt/p/\n");
  }

  // Arguments are taken by value so the pointers stay valid during the call. The count excludes
  // the trailing null that ends argv, as the argv convention requires.
  int Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "LumoraMonitorFileSetting");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return app::RunToolSequence<ScriptedJob>(host_, static_cast<int>(arguments.size()),
                                             argv.data());
  }

  // The job events and the boxes, in the order they happened.
  Events Happened() const {
    Events events;
    std::size_t box = 0;
    // A call whose operation contains ':' is a job event. ShowMessage calls become boxes, and
    // every other call (start-up, queries) is dropped. Each ShowMessage call takes the next entry
    // of host_.messages, so the call list and the message list must stay in step.
    for (const platform::TestHost::Call& call : host_.calls()) {
      if (call.operation.find(':') != std::string::npos) {
        events.push_back(call.operation);
        // Every job is created with the package description in the current folder, written with a
        // backslash separator.
        if (call.operation.ends_with(":new")) {
          EXPECT_EQ(call.path, ".\\LumoraMonitorFileInfo.xml");
        }
      } else if (call.operation == "ShowMessage") {
        const auto& message = host_.messages.at(box++);
        EXPECT_EQ(message.caption, "Lumora Monitor File");
        events.push_back(
            (message.icon == platform::MessageIcon::kError ? "Error: " : "Information: ") +
            message.text);
      }
    }
    return events;
  }

  testing_support::TempFolder records_;
  platform::LinuxHost real_{records_.str(), 0};
  platform::TestHost host_{real_};
};

// Combines the fixture's helpers with a RunCase parameter.
class ToolSequenceTest : public ToolRunTest, public testing::WithParamInterface<RunCase> {};

TEST_P(ToolSequenceTest, RunsTheStepsAndShowsTheMessages) {
  const RunCase& c = GetParam();
  if (c.mainInstalled) Install(kMainCode);
  if (c.secondInstalled) Install(kSecondCode);
  // The script must be set before Run, because the job reads it from its steps.
  script = &c.script;
  const int result = Run(c.arguments);
  script = nullptr;

  EXPECT_EQ(result, c.result);
  EXPECT_EQ(Happened(), c.expected);
  // No row of the table writes to standard output; only the start-up failure below does.
  EXPECT_EQ(host_.standardOutput, "");
  // Start-up, then both product queries before anything else.
  const auto& calls = host_.calls();
  // Start-up comes first, then one installed-name query for each product, main first. No further
  // queries follow, whatever is installed and whatever switches are given.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0].operation, "InitializeFramework");
  EXPECT_EQ(calls[1].operation, "QueryProductInfo");
  EXPECT_EQ(calls[1].path, kMainCode);
  EXPECT_EQ(calls[1].second, "InstalledProductName");
  EXPECT_EQ(calls[2].operation, "QueryProductInfo");
  EXPECT_EQ(calls[2].path, kSecondCode);
  EXPECT_EQ(calls[2].second, "InstalledProductName");
  EXPECT_EQ(host_.CountCalls("QueryProductInfo"), 2u);
}

// The fixed first part of each product's incompatibility box; the rows append the joined names to
// it.
const std::string kMain106 =
    "Information: Lumora Ver 8.2.1 is not compatible with following monitor(s).\r\n\r\n";
const std::string kSecond107 =
    "Information: Tessaro Hub Ver 3.0.7 is not compatible with following monitor(s).\r\n\r\n";

// NoneInstalled shows that -q, /Q and "/q " are not the quiet switch, since the success box still
// appears. /ec extracts only the main product and /ep only the second, whatever is installed. With
// both switches, neither runs and success is still shown. A ReadPackageInfo failure skips
// RemoveStaging, while later failures of a full run still clean up. After the main product fails,
// the second never starts. Quiet runs show no box at all, not even for incompatibility.
INSTANTIATE_TEST_SUITE_P(
    RunTable, ToolSequenceTest,
    testing::Values(
        RunCase{"BothInstalled",
                {},
                true,
                true,
                {},
                Join({Full("main"), Full("second"), {kSuccessBox}}),
                0},
        RunCase{"MainInstalled", {}, true, false, {}, Join({Full("main"), {kSuccessBox}}), 0},
        RunCase{"SecondInstalled", {}, false, true, {}, Join({Full("second"), {kSuccessBox}}), 0},
        RunCase{"NoneInstalled", {"-q", "/Q", "/q "}, false, false, {}, {kSuccessBox}, 0},
        RunCase{"MainExtractBoth",
                {"/ec"},
                true,
                true,
                {},
                Join({ExtractOnly("main"), {kSuccessBox}}),
                0},
        RunCase{"MainExtractNone",
                {"/ec"},
                false,
                false,
                {},
                Join({ExtractOnly("main"), {kSuccessBox}}),
                0},
        RunCase{"MainExtractSecond",
                {"/ec"},
                false,
                true,
                {},
                Join({ExtractOnly("main"), {kSuccessBox}}),
                0},
        RunCase{"SecondExtractBoth",
                {"/ep"},
                true,
                true,
                {},
                Join({ExtractOnly("second"), {kSuccessBox}}),
                0},
        RunCase{"SecondExtractNone",
                {"/ep"},
                false,
                false,
                {},
                Join({ExtractOnly("second"), {kSuccessBox}}),
                0},
        RunCase{"SecondExtractMain",
                {"/ep"},
                true,
                false,
                {},
                Join({ExtractOnly("second"), {kSuccessBox}}),
                0},
        RunCase{"BothExtractBoth", {"/ep", "/ec"}, true, true, {}, {kSuccessBox}, 0},
        RunCase{"BothExtractNone", {"/ec", "/ep"}, false, false, {}, {kSuccessBox}, 0},
        RunCase{"QuietBoth", {"/q"}, true, true, {}, Join({Full("main"), Full("second")}), 0},
        RunCase{"QuietNone", {"/q"}, false, false, {}, {}, 0},
        // Failures: the remaining steps, no second run, the failure message.
        RunCase{"MainReadFails",
                {},
                true,
                true,
                Failing("main:ReadPackageInfo"),
                {"main:new", "main:ReadPackageInfo", "main:delete", kFailureBox},
                -1},
        RunCase{"MainStageFails",
                {},
                true,
                true,
                Failing("main:StageProfiles"),
                {"main:new", "main:ReadPackageInfo", "main:StageProfiles", "main:RemoveStaging",
                 "main:delete", kFailureBox},
                -1},
        RunCase{
            "MainExtractStageFails",
            {"/ec"},
            true,
            true,
            Failing("main:StageProfiles"),
            {"main:new", "main:ReadPackageInfo", "main:StageProfiles", "main:delete", kFailureBox},
            -1},
        RunCase{"MainSelectFails",
                {},
                true,
                true,
                Failing("main:SelectProfiles"),
                {"main:new", "main:ReadPackageInfo", "main:StageProfiles", "main:SelectProfiles",
                 "main:RemoveStaging", "main:delete", kFailureBox},
                -1},
        RunCase{"MainInstallFails",
                {},
                true,
                true,
                Failing("main:InstallProfiles"),
                Join({Full("main"), {kFailureBox}}),
                -1},
        RunCase{"MainCleanupFails",
                {},
                true,
                true,
                Failing("main:RemoveStaging"),
                Join({Full("main"), {kFailureBox}}),
                -1},
        RunCase{"SecondInstallFails",
                {},
                true,
                true,
                Failing("second:InstallProfiles"),
                Join({Full("main"), Full("second"), {kFailureBox}}),
                -1},
        RunCase{"SecondExtractStageFails",
                {"/ep"},
                false,
                false,
                Failing("second:StageProfiles"),
                {"second:new", "second:ReadPackageInfo", "second:StageProfiles", "second:delete",
                 kFailureBox},
                -1},
        RunCase{"QuietFailure",
                {"/q"},
                true,
                true,
                {{"main:StageProfiles"}, {"A"}, {}},
                {"main:new", "main:ReadPackageInfo", "main:StageProfiles", "main:RemoveStaging",
                 "main:delete"},
                -1},
        // Incompatible monitors: shown after the run's steps, before the job
        // goes, whatever the outcome.
        RunCase{"IncompatibleBoth",
                {},
                true,
                true,
                {{}, {"A"}, {"X", "Y", "X"}},
                Join({Full("main", {kMain106 + "A."}),
                      Full("second", {kSecond107 + "X, Y, X."}),
                      {kSuccessBox}}),
                0},
        RunCase{"IncompatibleInstallFails",
                {},
                true,
                true,
                {{"main:InstallProfiles"}, {"A", "B", "C"}, {"X"}},
                Join({Full("main", {kMain106 + "A, B, C."}), {kFailureBox}}),
                -1},
        RunCase{"IncompatibleCleanupFails",
                {},
                false,
                true,
                {{"second:RemoveStaging"}, {}, {"X"}},
                Join({Full("second", {kSecond107 + "X."}), {kFailureBox}}),
                -1},
        RunCase{"IncompatibleQuiet",
                {"/q"},
                true,
                true,
                {{}, {"A"}, {"X"}},
                Join({Full("main"), Full("second")}),
                0}),
    [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// The second product fails at install, yet both incompatibility boxes appear in Japanese, each
// with its own product's version, before the error box.
TEST_F(ToolRunTest, JapaneseMessages) {
  Install(kMainCode);
  Install(kSecondCode);
  host_.language = "ja_JP.UTF-8";
  const JobScript jobs{{"second:InstallProfiles"}, {"A", "B"}, {"X"}};
  script = &jobs;
  EXPECT_EQ(Run({}), -1);
  script = nullptr;
  ASSERT_EQ(host_.messages.size(), 3u);
  EXPECT_EQ(host_.messages[0].text,
            "Lumora Ver 8.2.1 は以下のモニターに対応していません。\r\n\r\nA, B.");
  EXPECT_EQ(host_.messages[1].text,
            "Tessaro Hub Ver 3.0.7 は以下のモニターに対応していません。\r\n\r\nX.");
  EXPECT_EQ(host_.messages[2].text, "Lumora モニターファイルのインストールに失敗しました。");
  EXPECT_EQ(host_.messages[2].icon, platform::MessageIcon::kError);
}

// When the framework does not start, the run returns 1 and only writes the fixed text to standard
// output, with no query, no job and no box.
TEST_F(ToolRunTest, StartupFailureWritesTheFixedTextAndDoesNothingElse) {
  Install(kMainCode);
  host_.frameworkStarts = false;
  const JobScript jobs{};
  script = &jobs;
  EXPECT_EQ(Run({"/q"}), 1);
  script = nullptr;
  EXPECT_EQ(host_.standardOutput, "致命的なエラー: MFC の初期化ができませんでした。\n");
  // Exactly two calls are made: nothing follows the failed start but the write.
  ASSERT_EQ(host_.calls().size(), 2u);
  EXPECT_EQ(host_.calls()[0].operation, "InitializeFramework");
  EXPECT_EQ(host_.calls()[1].operation, "WriteToStandardOutput");
  EXPECT_TRUE(host_.messages.empty());
}

}  // namespace
