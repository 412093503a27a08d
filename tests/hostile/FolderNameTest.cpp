// A package folder whose own path text could mislead: a "\" in a folder
// name, or a last byte that a two-byte character set reads as the lead byte
// of a character whose second byte is the separator the tool appends. The
// user who owns the folder also lays a trap beside it, a link under the name
// such a misreading would reach, leading to a folder of root's. The tool and
// the check must work in the package folder itself and never through the
// trap, in an extract-only run and in an installation alike.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/CheckAgreement.h"
#include "tests/app/ToolProcess.h"
#include "tests/hostile/CraftedArchives.h"
#include "tests/hostile/Footprint.h"
#include "tests/hostile/HostileWorkspace.h"
#include "tests/support/TempFolder.h"

namespace hostile_testing {
namespace {

namespace fs = std::filesystem;

struct FolderNameCase {
  std::string name;
  std::string folder;         // the package folder's name, beside the trap
  std::string trap;           // where the trap's link stands, "" for none
  std::string locale;         // LANG, made by localedef; "" for the default
  std::string localeSource;   // "<input> <charmap>" for localedef
};

void PrintTo(const FolderNameCase& c, std::ostream* out) { *out << c.name; }

// Locales the cases run under, made once for the test program so that the
// system needs none of them installed.
const fs::path& LocaleFolder() {
  static const testing_support::TempFolder folder;
  return folder.path();
}

bool MakeLocale(const FolderNameCase& c, std::string& why) {
  if (c.locale.empty() || fs::exists(LocaleFolder() / c.locale)) return true;
  const std::string input = c.localeSource.substr(0, c.localeSource.find(' '));
  const std::string charmap = c.localeSource.substr(c.localeSource.find(' ') + 1);
  for (const char* localedef : {"/usr/bin/localedef", "/usr/sbin/localedef"}) {
    if (!fs::exists(localedef)) continue;
    const app_testing::ToolRun made = app_testing::RunProgram(
        localedef, {"-i", input, "-f", charmap, (LocaleFolder() / c.locale).string()}, LocaleFolder(),
        {"PATH=/usr/bin:/bin"});
    if (made.status <= 1 && fs::exists(LocaleFolder() / c.locale)) return true;
    why = made.standardError;
  }
  why = "localedef cannot make " + c.locale + ": " + why;
  return false;
}

class FolderName : public ::testing::TestWithParam<FolderNameCase> {};

TEST_P(FolderName, TheToolWorksInThePackageFolderAndNeverThroughTheTrap) {
  const FolderNameCase& c = GetParam();
  std::string why;
  if (!MakeLocale(c, why)) GTEST_SKIP() << why;
  for (const std::string& arguments : {std::string("/ec"), std::string("/q")}) {
    HostileWorkspace workspace;
    workspace.Register(1);
    // Root's folder that the trap leads to.
    const fs::path secret = workspace.root() / "secret";
    testing_support::WriteFile(secret / "secret.txt", "root only");
    fs::permissions(secret, fs::perms::owner_all);
    const fs::path home = workspace.root() / "home";
    const fs::path package = home / c.folder;
    fs::create_directories(package);
    testing_support::WriteFile(package / "LumoraMonitorFileInfo.xml",
                               R"(<r><profile name="P" src="P.lmf"/><model name="Fine" version="2" profile="P"/></r>)");
    testing_support::WriteFile(package / "P.lmf", Container(testing_support::BuildZip(FineEntries())));
    if (!c.trap.empty()) {
      fs::create_directories((home / c.trap).parent_path());
      fs::create_directory_symlink(secret, home / c.trap);
    }
    const job_testing::Tree before = Picture(workspace.root(), {package, workspace.store()});

    std::vector<std::string> environment = app_testing::BaseEnvironment(workspace.records());
    if (!c.locale.empty()) {
      environment.push_back("LOCPATH=" + LocaleFolder().string());
      environment.push_back("LANG=" + c.locale);
    }
    const app_testing::ToolRun run = app_testing::CheckThenRun({arguments}, package, environment, workspace.root());
    EXPECT_EQ(run.status, 0) << arguments << "\n" << run.standardError;

    EXPECT_EQ(Picture(workspace.root(), {package, workspace.store()}), before) << arguments;
    if (arguments == "/ec") {
      EXPECT_TRUE(fs::exists(package / "P" / "Fine" / "montype.xml")) << "not staged in the package folder";
    } else {
      EXPECT_FALSE(fs::exists(package / "P")) << "the staging folder was not removed";
      EXPECT_EQ(job_testing::ReadTree(workspace.store() / "Fine"), TreeOf(kFine));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, FolderName,
    ::testing::Values(
        // The package folder "pk\g", and a folder "pk" with a link "g".
        FolderNameCase{"BackslashInTheFolderName", "pk\\g", "pk/g", "", ""},
        FolderNameCase{"BackslashesThroughout", "a\\b\\c", "a/b/c", "", ""},
        // A last byte that is a lead byte: the appended "\" would become the
        // character's second byte and name the sibling "pk<lead>\P".
        FolderNameCase{"ShiftJisLeadByteAtTheEnd", "pk\x95", "pk\x95\\P", "ja_JP.SJIS", "ja_JP SHIFT_JIS"},
        FolderNameCase{"Big5LeadByteAtTheEnd", "pk\xb3", "pk\xb3\\P", "zh_TW.BIG5", "zh_TW BIG5"},
        FolderNameCase{"GbkLeadByteAtTheEnd", "pk\x81", "pk\x81\\P", "zh_CN.GBK", "zh_CN GBK"},
        // An ordinary UTF-8 name whose last byte Big5 reads as a lead byte.
        FolderNameCase{"Utf8NameUnderBig5", "\xe7\x9b\xa3\xe8\xa6\x96\xe5\x99\xa8",
                       "\xe7\x9b\xa3\xe8\xa6\x96\xe5\x99\xa8\\P", "zh_TW.BIG5", "zh_TW BIG5"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace hostile_testing
