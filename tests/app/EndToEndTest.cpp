// The built tool run as a user runs it: in a package folder, against a
// records folder, with no display, so that its messages come in the terminal
// form on standard error; standard input is not a terminal but in the last
// test.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/ToolWorkspace.h"

namespace app_testing {
namespace {

using Files = std::vector<std::string>;

const std::string kMainIncompatibleZ =
    InformationBox("Lumora Ver 8.2.1 is not compatible with following monitor(s).\n\nZ.");
// What the package folder holds before each run and, after any run that keeps no staging,
// afterwards: the package info and its one monitor file.
const Files kPackageFiles = {"LumoraMonitorFileInfo.xml", "P.lmf"};
// Z is left out of the main store because Lumora 8.2.1 rejects it, while A brings all four of its
// files.
const Files kMainInstalled = {"A/CALDEF.xml", "A/CAP.xml", "A/extra.icc", "A/montype.xml"};
// The second product gets only the CALDEF.xml and CAP.xml files.
const Files kSecondInstalled = {"A/CALDEF.xml", "A/CAP.xml", "Z/CALDEF.xml"};
// Left in the package folder by /ec: the staging folder P holds every model's files from the
// archive and the archive P.lmf.zip itself, whichever products are registered.
const Files kStagedForMain = {
    "LumoraMonitorFileInfo.xml", "P.lmf",       "P/A/CALDEF.xml", "P/A/CAP.xml",    "P/A/extra.icc",
    "P/A/montype.xml",           "P/P.lmf.zip", "P/Z/CALDEF.xml", "P/Z/montype.xml"};
// Left by /ep: the same staging folder, but with only the files the second product takes, so
// extra.icc and both montype.xml files are absent.
const Files kStagedForSecond = {"LumoraMonitorFileInfo.xml",
                                "P.lmf",
                                "P/A/CALDEF.xml",
                                "P/A/CAP.xml",
                                "P/P.lmf.zip",
                                "P/Z/CALDEF.xml"};

// One row of the run table: the switches, which products are registered before the run, and the
// expected standard error and file lists after it.
struct RunTableCase {
  std::string name;
  std::vector<std::string> arguments;
  // True calls InstallMain before the run; secondInstalled does the same with InstallSecond.
  bool mainInstalled;
  bool secondInstalled;
  std::string messages;  // standard error
  // Expected relative paths below each store, compared with what FilesBelow lists.
  Files mainStore;
  Files secondStore;
  Files packageFolder;  // what the current directory holds afterwards
};

// Names the case in test listings.
void PrintTo(const RunTableCase& c, std::ostream* out) { *out << c.name; }

class RunTableTest : public testing::TestWithParam<RunTableCase> {};

// Every row starts from the standard package and must end with status 0 and nothing on standard
// output.
TEST_P(RunTableTest, ProcessesTheProductsTheSwitchesAndRecordsCallFor) {
  const RunTableCase& c = GetParam();
  ToolWorkspace workspace;
  workspace.WriteStandardPackage();
  if (c.mainInstalled) workspace.InstallMain();
  if (c.secondInstalled) workspace.InstallSecond();

  const ToolRun run = workspace.CheckThenRun(c.arguments);

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.standardOutput, "");
  // Expected messages go through WithRecords with this workspace's records folder before the
  // comparison.
  EXPECT_EQ(run.standardError, WithRecords(c.messages, workspace.records()));
  EXPECT_EQ(FilesBelow(workspace.mainStore()), c.mainStore);
  EXPECT_EQ(FilesBelow(workspace.secondStore()), c.secondStore);
  // The package folder listing shows whether a staging folder was kept or removed.
  EXPECT_EQ(FilesBelow(workspace.package()), c.packageFolder);
}

const std::string kSuccess = InformationBox(kSuccessText);
// The box for a single extract switch: the success text plus the kOnlyUnpacked note; with it
// nothing reaches either store, even with both products registered.
const std::string kUnpacked = InformationBox(kSuccessText, kOnlyUnpacked);

// With /ep and /ec together no staging is kept, nothing installs and the plain success box is
// shown; /q alone still installs both products but prints nothing.
INSTANTIATE_TEST_SUITE_P(
    Tool, RunTableTest,
    testing::Values(
        RunTableCase{"BothInstalled",
                     {},
                     true,
                     true,
                     kMainIncompatibleZ + "\n" + kSuccess,
                     kMainInstalled,
                     kSecondInstalled,
                     kPackageFiles},
        RunTableCase{"MainInstalled",
                     {},
                     true,
                     false,
                     kMainIncompatibleZ + "\n" + kSuccess,
                     kMainInstalled,
                     {},
                     kPackageFiles},
        RunTableCase{
            "SecondInstalled", {}, false, true, kSuccess, {}, kSecondInstalled, kPackageFiles},
        // Unrecognised switches are ignored: the messages are still shown.
        RunTableCase{
            "NoneInstalled", {"/Q", "-q", "/q "}, false, false, InformationBox(kSuccessText, kNothingInstalled), {}, {},
            kPackageFiles},
        RunTableCase{
            "MainExtractNotInstalled", {"/ec"}, false, false, kUnpacked, {}, {}, kStagedForMain},
        RunTableCase{
            "MainExtractBothInstalled", {"/ec"}, true, true, kUnpacked, {}, {}, kStagedForMain},
        RunTableCase{
            "SecondExtractBothInstalled", {"/ep"}, true, true, kUnpacked, {}, {}, kStagedForSecond},
        RunTableCase{"BothExtract", {"/ep", "/ec"}, true, true, kSuccess, {}, {}, kPackageFiles},
        RunTableCase{
            "Quiet", {"/q"}, true, true, "", kMainInstalled, kSecondInstalled, kPackageFiles}),
    [](const testing::TestParamInfo<RunTableCase>& info) { return info.param.name; });

// A profile with a folder part stages inside another profile's folder; the
// models of both install, and the cleanup leaves nothing behind.
TEST(NestedProfileTest, InstallsTheModelsOfANestedProfile) {
  // Only the main product is registered, so both nested models land in its store.
  ToolWorkspace workspace;
  workspace.InstallMain();
  // Model B belongs to profile Sub and model A to Sub\P, whose monitor file is P.lmf.
  workspace.WritePackageInfo(R"(<r><profile name="Sub" src="S.lmf"/><profile name="Sub\P" src="P.lmf"/>
      <model name="B" version="1" profile="Sub"/><model name="A" version="1" profile="Sub\P"/></r>)");
  workspace.WriteMonitorFile("S.lmf", {{"B/CAP.xml", "b"}});
  workspace.WriteMonitorFile("P.lmf", {{"A/CAP.xml", "a"}});
  const ToolRun run = workspace.CheckThenRun({"/q"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(FilesBelow(workspace.mainStore()), (Files{"A/CAP.xml", "B/CAP.xml"}));
  // No Sub or P folder remains next to the package files.
  EXPECT_EQ(FilesBelow(workspace.package()), (Files{"LumoraMonitorFileInfo.xml", "P.lmf", "S.lmf"}));
}

// Lumora's profile store cannot be made (a file stands where its install
// location should be), so the main run fails after staging.
class MainRunFailureTest : public testing::Test {
 protected:
  // The record's install location points at a plain file; the second product is installed normally
  // so that its untouched store shows its run never happened.
  void SetUp() override {
    workspace_.WriteStandardPackage();
    testing_support::WriteFile(workspace_.root() / "blocked", "not a folder");
    // Record text is one key=value pair per line.
    workspace_.Register(
        kMainProductCode,
        "InstallLocation=" + (workspace_.root() / "blocked").string() + "/\nVersionString=8.2.1\n");
    workspace_.InstallSecond();
  }
  ToolWorkspace workspace_;
};

TEST_F(MainRunFailureTest, SuppressesTheSecondRunAndEndsWithTheFailureMessage) {
  const ToolRun run = workspace_.CheckThenRun({});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.standardOutput, "");
  // Only the error box: the incompatibility box for Z that a successful main run shows does not
  // come before it.
  EXPECT_EQ(run.standardError, ErrorBox(kFailureText));
  EXPECT_EQ(FilesBelow(workspace_.secondStore()), Files{});
  EXPECT_EQ(FilesBelow(workspace_.package()), kPackageFiles);  // staging removed
}

TEST_F(MainRunFailureTest, QuietFailureSaysNothing) {
  // /q silences the failure box too, but the status stays 255.
  const ToolRun run = workspace_.CheckThenRun({"/q"});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError, "");
}

// Both runs find incompatible monitors: Z1 twice and Z2 for Lumora, Z2 for
// Tessaro Hub. The messages come in run order, the names in document order.
struct LanguageCase {
  std::string name;
  // Extra NAME=value entries for the tool's environment.
  std::vector<std::string> environment;
  std::string messages;
};

void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.name; }

class MessageLanguageTest : public testing::TestWithParam<LanguageCase> {};

TEST_P(MessageLanguageTest, ShowsTheMessagesInOrderInTheUsersLanguage) {
  ToolWorkspace workspace;
  // Against Lumora 8.2.1, Z1 fails min 9.0.0, Z2 fails max 8.2.0 and the second Z1 fails min
  // 8.2.2, giving "Z1, Z2, Z1"; against Tessaro Hub 3.0.7 only Z2 fails min 4. A model with no
  // supportversion entry for a product, like A, or Z1 for Tessaro Hub, is accepted.
  workspace.WritePackageInfo(R"(<?xml version="1.0" encoding="UTF-8"?>
<LumoraMonitorFileInfo>
  <profile name="P" src="P.lmf"/>
  <model name="A" version="2" profile="P"/>
  <model name="Z1" version="1" profile="P">
    <supportversion software="Lumora" min="9.0.0"/>
  </model>
  <model name="Z2" version="1" profile="P">
    <supportversion software="Lumora" max="8.2.0"/>
    <supportversion software="Tessaro Hub" min="4"/>
  </model>
  <model name="Z1" version="1" profile="P">
    <supportversion software="Lumora" min="8.2.2"/>
  </model>
</LumoraMonitorFileInfo>
)");
  workspace.WriteMonitorFile(
      "P.lmf",
      {{"A/CALDEF.xml", "<CalDef/>"}, {"Z1/CALDEF.xml", "<CalDef/>"}, {"Z2/CAP.xml", "<Cap/>"}});
  workspace.InstallMain();
  workspace.InstallSecond();

  const ToolRun run = workspace.CheckThenRun({}, GetParam().environment);

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError, GetParam().messages);
  // Lumora keeps only A; Tessaro Hub also takes Z1, which names no limit for it.
  EXPECT_EQ(FilesBelow(workspace.mainStore()), Files{"A/CALDEF.xml"});
  EXPECT_EQ(FilesBelow(workspace.secondStore()), (Files{"A/CALDEF.xml", "Z1/CALDEF.xml"}));
}

// Each case expects the Lumora box, then Tessaro Hub's, then the success box, joined by single
// newlines.
INSTANTIATE_TEST_SUITE_P(
    Tool, MessageLanguageTest,
    testing::Values(
        LanguageCase{
            "English",
            {},
            InformationBox(
                "Lumora Ver 8.2.1 is not compatible with following monitor(s).\n\nZ1, Z2, Z1.") + "\n" +
                InformationBox("Tessaro Hub Ver 3.0.7 is not compatible with following "
                               "monitor(s).\n\nZ2.") + "\n" +
                InformationBox(kSuccessText)},
        // The locale need not exist: its character set then counts as UTF-8.
        LanguageCase{
            "Japanese",
            {"LANG=ja_JP.UTF-8"},
            InformationBox("Lumora Ver 8.2.1 は以下のモニターに対応していません。\n\nZ1, Z2, Z1.") + "\n" +
                InformationBox(
                    "Tessaro Hub Ver 3.0.7 は以下のモニターに対応していません。\n\nZ2.") + "\n" +
                InformationBox("Lumora モニターファイルのインストールを完了しました。")},
        // LC_ALL comes before LANG.
        LanguageCase{
            "AllBeforeLang",
            {"LANG=ja_JP.UTF-8", "LC_ALL=C.UTF-8"},
            InformationBox(
                "Lumora Ver 8.2.1 is not compatible with following monitor(s).\n\nZ1, Z2, Z1.") + "\n" +
                InformationBox("Tessaro Hub Ver 3.0.7 is not compatible with following "
                               "monitor(s).\n\nZ2.") + "\n" +
                InformationBox(kSuccessText)}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return info.param.name; });

// A record saved by a Windows editor begins with a byte order mark: the
// product is installed all the same.
TEST(ProductRecordTest, ARecordBeginningWithAByteOrderMarkIsRead) {
  ToolWorkspace workspace;
  workspace.WriteStandardPackage();
  // Unlike the blocked case, the install location is a real folder here.
  std::filesystem::create_directories(workspace.root() / "lumora");
  // The record is named after the product code with a .record suffix in the records folder; EF BB
  // BF is the UTF-8 byte order mark, and lines end in CR LF.
  testing_support::WriteFile(workspace.records() / (kMainProductCode + ".record"),
                             "\xEF\xBB\xBF" "InstalledProductName=Lumora\r\nInstallLocation=" +
                                 (workspace.root() / "lumora").string() + "/\r\nVersionString=8.2.1\r\n");
  const ToolRun run = workspace.CheckThenRun({"/q"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(FilesBelow(workspace.mainStore()), kMainInstalled);
}

TEST(FailureMessageTest, JapaneseFailureMessageHasTheErrorIcon) {
  ToolWorkspace workspace;
  // A package info cut off mid-tag fails the run even under /ec.
  workspace.WritePackageInfo("<LumoraMonitorFileInfo><profile");  // not well-formed
  // LC_MESSAGES alone is enough to pick Japanese.
  const ToolRun run = workspace.CheckThenRun({"/ec"}, {"LC_MESSAGES=ja_JP.UTF-8"});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError, ErrorBox("Lumora モニターファイルのインストールに失敗しました。", kSeeTheCheckJapanese));
}

}  // namespace
}  // namespace app_testing

namespace app_testing {
namespace {

// A message waits for Enter only where a person sees it and can answer:
// standard input and standard error both terminals. The prompt follows the
// message's language.
struct TerminalCase {
  std::string name;
  // Whether standard input is the pseudo terminal rather than /dev/null.
  bool inputIsTerminal;
  // Whether standard error is the pseudo terminal rather than a file.
  bool errorIsTerminal;
  std::vector<std::string> environment;
  // Whether the tool must still be running 300 ms after it starts.
  bool waits;
  // The prompt, where there is one, follows the box with no newline between them.
  std::string standardError;
};

void PrintTo(const TerminalCase& c, std::ostream* out) { *out << c.name; }

class TerminalWaitTest : public testing::TestWithParam<TerminalCase> {};

// Everything the terminal's other side can read now.
std::string Drain(int terminal) {
  // Non-blocking, so the read loop ends when nothing is left instead of waiting for more output.
  fcntl(terminal, F_SETFL, fcntl(terminal, F_GETFL) | O_NONBLOCK);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

TEST_P(TerminalWaitTest, WaitsOnlyForAPersonAtATerminal) {
  const TerminalCase& c = GetParam();
  ToolWorkspace workspace;
  // The master side stays with the test; O_NOCTTY keeps it from becoming the test process's
  // controlling terminal.
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  // The other side, which the tool gets as its terminal input or error.
  const int side = open(ptsname(terminal), O_RDWR | O_NOCTTY);
  ASSERT_GE(side, 0);
  // Neither an echo of the Enter nor CR LF for LF in what the test reads.
  termios settings{};
  ASSERT_EQ(tcgetattr(side, &settings), 0);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  ASSERT_EQ(tcsetattr(side, TCSANOW, &settings), 0);
  // Standard error goes to this file when it is not the terminal.
  const std::filesystem::path errors = workspace.root() / "stderr";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (c.inputIsTerminal) {
    posix_spawn_file_actions_adddup2(&actions, side, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  // Standard output is discarded in every case.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (c.errorIsTerminal) {
    posix_spawn_file_actions_adddup2(&actions, side, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT, 0600);
  }
  // addchdir_np is a GNU extension; it starts the tool in the package folder, as a user would.
  posix_spawn_file_actions_addchdir_np(&actions, workspace.package().c_str());
  // The case's variables are appended after the base environment for this records folder.
  std::vector<std::string> strings = BaseEnvironment(workspace.records());
  strings.insert(strings.end(), c.environment.begin(), c.environment.end());
  std::vector<char*> environment;
  // The pointers refer into strings, which stays alive until posix_spawn has returned.
  for (std::string& entry : strings) environment.push_back(entry.data());
  environment.push_back(nullptr);
  // A copy, since argv needs writable char pointers.
  std::string program = ToolPath();
  char* argv[] = {program.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environment.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(side);

  // 300 ms gives the tool time to print its box and either exit or stop at the prompt.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  // waitpid returns 0 while the child still runs, which counts as waiting; a child that has
  // already ended is reaped here.
  EXPECT_EQ(waitpid(child, &status, WNOHANG) == 0, c.waits);
  // The Enter that releases a waiting tool; for one that did not wait, it only lands in the
  // terminal's input.
  EXPECT_EQ(write(terminal, "\n", 1), 1);
  // Up to 200 polls of 50 ms, about ten seconds; after a reap at 337, waitpid returns -1 at once,
  // so the loop ends with the status already taken.
  for (int i = 0; i < 200 && waitpid(child, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!WIFEXITED(status)) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  // Read only after the child has ended, so everything it wrote to the terminal is there.
  const std::string onTerminal = Drain(terminal);
  close(terminal);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Compared with the terminal's output or the file, whichever one standard error went to.
  EXPECT_EQ(c.errorIsTerminal ? onTerminal : testing_support::ReadFile(errors),
            WithRecords(c.standardError, workspace.records()));
}

// Only with both streams on the terminal does the tool wait and print the prompt in the message's
// language; redirecting either one drops both the wait and the prompt.
INSTANTIATE_TEST_SUITE_P(
    Tool, TerminalWaitTest,
    testing::Values(
        TerminalCase{"BothTerminals", true, true, {}, true,
                     InformationBox(kSuccessText, kNothingInstalled) + "Press Enter to continue."},
        TerminalCase{"BothTerminalsJapanese", true, true, {"LANG=ja_JP.UTF-8"}, true,
                     InformationBox("Lumora モニターファイルのインストールを完了しました。",
                                    "製品レコード ({records}) にホスト製品が見つかりませんでした。"
                                    "何もインストールしていません。このフォルダーで lumora-monitor-file-check "
                                    "を実行すると、見つかったものが分かります。") +
                         "続行するには Enter キーを押してください。"},
        TerminalCase{"ErrorRedirected", true, false, {}, false, InformationBox(kSuccessText, kNothingInstalled)},
        TerminalCase{"InputNotATerminal", false, true, {}, false, InformationBox(kSuccessText, kNothingInstalled)}),
    [](const testing::TestParamInfo<TerminalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace app_testing
