// What the check says about each way a run fails: a line that names the
// object and the cause (its code), and the exit status the run would have.
// Each case runs the check and then the tool on the same world, which must
// agree; the cases marked so run both as an ordinary user (nobody), for the
// folders that user may not write.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/CheckAgreement.h"
#include "tests/app/ToolWorkspace.h"
#include "tools/MonitorFileFormat.h"

namespace app_testing {
namespace {

namespace fs = std::filesystem;
using testing_support::BuildZip;
using testing_support::ZipEntry;

struct ReportCase {
  std::string name;
  std::function<void(ToolWorkspace&)> make;  // after the standard package and Lumora
  std::string code;                          // the line that must be there
  std::string object;
  std::string cause;  // a part of the line's cause or detail, where it has one
  int checkStatus;    // 0: the run would succeed, 1: it would fail
  bool asNobody = false;
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

const std::string kDescription = R"(<r><profile name="P" src="P.lmf"/><model name="A" version="2" profile="P"/></r>)";
const std::vector<ZipEntry> kEntries = {{"A/montype.xml", "<M><ProfileVersion>2</ProfileVersion></M>"},
                                        {"A/CAP.xml", "<Cap/>", 0}};

void WriteArchive(ToolWorkspace& w, const std::string& archive) {
  testing_support::WriteFile(w.package() / "P.lmf", WrapInMonitorFile(archive).value());
}

std::function<void(ToolWorkspace&)> Described(const std::string& xml) {
  return [xml](ToolWorkspace& w) { w.WritePackageInfo(xml); };
}

std::function<void(ToolWorkspace&)> Archived(const std::vector<ZipEntry>& entries) {
  return [entries](ToolWorkspace& w) { w.WriteMonitorFile("P.lmf", entries); };
}

std::function<void(ToolWorkspace&)> Changed(const std::function<void(std::string&)>& change) {
  return [change](ToolWorkspace& w) {
    std::string archive = BuildZip(kEntries);
    change(archive);
    WriteArchive(w, archive);
  };
}

std::function<void(ToolWorkspace&)> Record(const std::string& fileName, const std::string& text) {
  return [fileName, text](ToolWorkspace& w) {
    fs::remove_all(w.records());
    testing_support::WriteFile(w.records() / fileName, text);
  };
}

const std::vector<ReportCase>& Cases() {
  static const std::vector<ReportCase> cases = {
      {"StagingFolderLeftByAnEarlierRun", [](ToolWorkspace& w) { fs::create_directory(w.package() / "P"); },
       "staging-folder-not-made", "P", "already exists", 1},
      {"DescriptionMissing", [](ToolWorkspace& w) { fs::remove(w.package() / "LumoraMonitorFileInfo.xml"); },
       "description-unreadable", "LumoraMonitorFileInfo.xml", "No such file", 1},
      {"DescriptionNotWellFormed", Described("<r><profile name=\"P\" src=\"P.lmf\"></r>"), "description-unreadable",
       "LumoraMonitorFileInfo.xml", "line 1", 1},
      {"ProfileNameAbsolute", Described(R"(<r><profile name="/abs" src="P.lmf"/></r>)"), "profile-name-refused",
       "/abs", "", 1},
      {"MonitorFilePathLeavesThePackage", Described(R"(<r><profile name="P" src="../P.lmf"/></r>)"),
       "monitor-file-path-refused", "../P.lmf", "", 1},
      {"MonitorFileMissing", [](ToolWorkspace& w) { fs::remove(w.package() / "P.lmf"); }, "monitor-file-unreadable",
       "P.lmf", "No such file", 1},
      {"MonitorFileIsALink",
       [](ToolWorkspace& w) {
         fs::rename(w.package() / "P.lmf", w.root() / "P.lmf");
         fs::create_symlink(w.root() / "P.lmf", w.package() / "P.lmf");
       },
       "monitor-file-unreadable", "P.lmf", "symbolic link", 1},
      {"MonitorFileChecksumWrong",
       [](ToolWorkspace& w) {
         std::string file = testing_support::ReadFile(w.package() / "P.lmf");
         file[23] = static_cast<char>(file[23] ^ 1);
         testing_support::WriteFile(w.package() / "P.lmf", file);
       },
       "monitor-file-checksum-wrong", "P.lmf", "", 1},
      {"MonitorFileHeaderShort", [](ToolWorkspace& w) { testing_support::WriteFile(w.package() / "P.lmf", "short"); },
       "monitor-file-header-short", "P.lmf", "", 1},
      {"MonitorFileCutShort",
       [](ToolWorkspace& w) {
         const std::string file = testing_support::ReadFile(w.package() / "P.lmf");
         testing_support::WriteFile(w.package() / "P.lmf", file.substr(0, file.size() - 10));
       },
       "monitor-file-shorter-than-stated", "P.lmf", "", 1},
      {"EntryEncrypted",
       [](ToolWorkspace& w) {
         ZipEntry entry{"A/CAP.xml", "<Cap/>"};
         entry.flags = 0x1;
         w.WriteMonitorFile("P.lmf", {kEntries[0], entry});
       },
       "entry-encrypted", "A/CAP.xml", "", 1},
      {"EntryNameLeavesTheStagingFolder", Archived({{"../escaped.txt", "x"}}), "entry-name-refused", "../escaped.txt",
       "", 1},
      {"EntryMethodUnsupported", Archived({kEntries[0], {"A/CAP.xml", "raw", 12}}), "entry-method-unsupported",
       "A/CAP.xml", "12", 1},
      {"EntryDamaged",
       Changed([](std::string& archive) {
         const std::size_t at = archive.find("<Cap/>");
         archive[at + 1] = 'X';
       }),
       "entry-damaged", "A/CAP.xml", "", 1},
      {"CentralDirectoryDamaged",
       Changed([](std::string& archive) { archive[archive.find("PK\x01\x02") + 3] = 'X'; }),
       "archive-unreadable", "P.lmf", "", 1},
      {"ArchiveMadeFromTheProfileFolder",
       Archived({{"P/A/montype.xml", "<M><ProfileVersion>2</ProfileVersion></M>"}}), "model-not-staged", "A", "P", 1},
      {"ModelNameRefused", Described(R"(<r><profile name="P" src="P.lmf"/><model name=".." version="2" profile="P"/></r>)"),
       "model-name-refused", "..", "", 1},
      {"ModelProfileNotAStagingFolder",
       Described(R"(<r><profile name="P" src="P.lmf"/><model name="A" version="2" profile="Q"/></r>)"),
       "model-profile-refused", "A", "Q", 1},
      {"RecordWithBlanksAroundTheEquals",
       Record("{5B2C7D90-3E41-4A8F-9C06-71D4E2A8B3F5}.record", "InstalledProductName = Lumora\n"), "record-spaced",
       "", "InstalledProductName = Lumora", 0},
      {"RecordNamedInLowerCase",
       Record("{5b2c7d90-3e41-4a8f-9c06-71d4e2a8b3f5}.record", "InstalledProductName=Lumora\n"), "record-near-miss",
       "", "{5B2C7D90-3E41-4A8F-9C06-71D4E2A8B3F5}.record", 0},
      {"NoProductInstalled", [](ToolWorkspace& w) { fs::remove_all(w.records()); }, "no-product", "", "", 0},
      {"RecordWithoutInstallLocation",
       Record("{5B2C7D90-3E41-4A8F-9C06-71D4E2A8B3F5}.record", "InstalledProductName=Lumora\nVersionString=8.2.1\n"),
       "install-location-missing", "Lumora", "", 1},
      {"ProfileVersionBelowTheCatalogue",
       Archived({{"A/montype.xml", "<M><ProfileVersion>1</ProfileVersion></M>"}, {"A/CAP.xml", "<Cap/>"}}),
       "model-reinstalled-every-run", "A", "2 1", 0},
      {"ModelOutsideItsRange",
       Described(R"(<r><profile name="P" src="P.lmf"/><model name="A" version="2" profile="P">)"
                 R"(<supportversion software="Lumora" min="9.0.0"/></model></r>)"),
       "model-incompatible", "A", "9.0.0-* 8.2.1", 0},
      {"LeftoverInTheStore",
       [](ToolWorkspace& w) { fs::create_directories(w.mainStore() / ".A.lmfs-new"); }, "leftover-found", "", "A", 0},
      {"FileWhereTheModelFolderBelongs",
       [](ToolWorkspace& w) { testing_support::WriteFile(w.mainStore() / "A", "not a folder"); },
       "model-folder-not-a-folder", "", "", 1},
      {"PackageFolderReadOnly", [](ToolWorkspace&) {}, "staging-folder-not-made", "P", "Permission denied", 1, true},
      {"StoreNotWritable",
       [](ToolWorkspace& w) {
         fs::create_directories(w.mainStore());
         // The package folder is the user's own; the store is root's.
         EXPECT_EQ(::chown(w.package().c_str(), 65534, 65534), 0);
         for (const auto& entry : fs::recursive_directory_iterator(w.package())) {
           EXPECT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
         }
       },
       "model-not-copied", ".A.lmfs-new", "Permission denied", 1, true},
  };
  return cases;
}

// The report line with `code` whose object contains `object`, or "".
std::string FindLine(const std::string& json, const std::string& code, const std::string& object) {
  std::istringstream lines(json);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"code\": \"" + code + "\"") == std::string::npos) continue;
    const std::size_t at = line.find("\"object\": \"");
    if (at != std::string::npos && line.find(object, at) != std::string::npos) return line;
  }
  return "";
}

class CheckReport : public testing::TestWithParam<ReportCase> {};

TEST_P(CheckReport, NamesTheObjectAndTheCauseAndAgreesWithTheTool) {
  const ReportCase& c = GetParam();
  if (c.asNobody && geteuid() != 0) GTEST_SKIP() << "runs the tool as another user, which takes root";
  ToolWorkspace workspace;
  workspace.InstallMain();
  workspace.WritePackageInfo(kDescription);
  workspace.WriteMonitorFile("P.lmf", kEntries);
  c.make(workspace);

  std::vector<std::string> environment = BaseEnvironment(workspace.records());
  std::string check = CheckPath();
  std::string tool = ToolPath();
  std::vector<std::string> checkArguments = {"--json"};
  std::vector<std::string> toolArguments = {"/q"};
  if (c.asNobody) {
    // Everyone may read and enter the workspace (it lies in the temporary
    // folder, which everyone may enter); only its owners may write it.
    ASSERT_EQ(::chmod(workspace.root().c_str(), 0755), 0);
    for (const auto& entry : fs::recursive_directory_iterator(workspace.root())) {
      if (entry.is_directory()) {
        ASSERT_EQ(::chmod(entry.path().c_str(), 0755), 0);
      }
    }
    const std::vector<std::string> asNobody = {"--reuid=65534", "--regid=65534", "--clear-groups"};
    checkArguments.insert(checkArguments.begin(), check);
    checkArguments.insert(checkArguments.begin(), asNobody.begin(), asNobody.end());
    toolArguments.insert(toolArguments.begin(), tool);
    toolArguments.insert(toolArguments.begin(), asNobody.begin(), asNobody.end());
    check = tool = "/usr/bin/setpriv";
  }

  const std::string before = WorldSnapshot(workspace.root());
  const ToolRun report = RunProgram(check, checkArguments, workspace.package(), environment);
  EXPECT_EQ(WorldSnapshot(workspace.root()), before) << "the check changed the world";
  EXPECT_EQ(report.status, c.checkStatus) << report.standardOutput << report.standardError;
  const std::string line = FindLine(report.standardOutput, c.code, c.object);
  EXPECT_NE(line, "") << "no " << c.code << " line about " << c.object << " in\n" << report.standardOutput;
  EXPECT_NE(line.find(c.cause), std::string::npos) << line;

  const ToolRun run = RunProgram(tool, toolArguments, workspace.package(), environment);
  EXPECT_EQ(run.status, c.checkStatus == 0 ? 0 : 255);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckReport, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

}  // namespace
}  // namespace app_testing

namespace app_testing {
namespace {

// The report as a script reads it (valid JSON, also for names that are not
// UTF-8) and as a person does (the language of the setting, no colour off a
// terminal), and usage errors.
TEST(CheckOutput, JsonIsValidTextFollowsTheLanguageAndBadUsageIsTwo) {
  ToolWorkspace workspace;
  workspace.InstallMain();
  workspace.WritePackageInfo(kDescription);
  workspace.WriteMonitorFile("P.lmf", {kEntries[0], {"A/\xff\xfe.icc", "x"}, {"A/\xe3\x83\xa2.icc", "y"}});
  const std::vector<std::string> environment = BaseEnvironment(workspace.records());

  const ToolRun json = RunProgram(CheckPath(), {"--json"}, workspace.package(), environment);
  EXPECT_EQ(json.status, 0);
  testing_support::WriteFile(workspace.root() / "report.json", json.standardOutput);
  const ToolRun parsed = RunProgram("/usr/bin/python3",
                                    {"-c", "import json,sys; d=json.load(open(sys.argv[1])); "
                                           "assert d['schema'] == 1 and d['verdict']['exitStatus'] == 0",
                                     (workspace.root() / "report.json").string()},
                                    workspace.root(), {"PATH=/usr/bin:/bin"});
  if (parsed.status == 127) GTEST_SKIP() << "needs python3";
  EXPECT_EQ(parsed.status, 0) << parsed.standardError;

  std::vector<std::string> japanese = environment;
  japanese.push_back("LANG=ja_JP.UTF-8");
  const ToolRun text = RunProgram(CheckPath(), {}, workspace.package(), japanese);
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.standardOutput.find("判定: 実行は終了ステータス 0 で終わります。"), std::string::npos)
      << text.standardOutput;
  EXPECT_EQ(text.standardOutput.find('\x1b'), std::string::npos);

  const ToolRun bad = RunProgram(CheckPath(), {"/q"}, workspace.package(), environment);
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.standardError.find("Usage: lumora-monitor-file-check"), std::string::npos);
}

// A temporary folder where others could swap the check's private folder for
// a link is not used: the check says it cannot check, and why.
TEST(CheckOutput, ATemporaryFolderOthersCanWriteIsNotUsed) {
  ToolWorkspace workspace;
  workspace.InstallMain();
  workspace.WritePackageInfo(kDescription);
  workspace.WriteMonitorFile("P.lmf", kEntries);
  const fs::path shared = workspace.root() / "shared";
  fs::create_directories(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  std::vector<std::string> environment = BaseEnvironment(workspace.records());
  environment.push_back("TMPDIR=" + shared.string());
  const ToolRun check = RunProgram(CheckPath(), {}, workspace.package(), environment);
  EXPECT_EQ(check.status, 2);
  EXPECT_NE(check.standardError.find("others may write it and it is not sticky"), std::string::npos)
      << check.standardError;
  EXPECT_TRUE(fs::is_empty(shared));
}

}  // namespace
}  // namespace app_testing
